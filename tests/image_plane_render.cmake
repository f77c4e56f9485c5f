# The image plane rendered end to end, the demo scene among them.
if(TARGET image_plane_render_test)
  target_compile_definitions(image_plane_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                             VORN_IMAGE_PLANE_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/image_plane.json")
  add_dependencies(image_plane_render_test vornrender)
endif()
