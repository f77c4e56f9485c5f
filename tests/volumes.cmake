# The volume engine: its clippers and integration on the library's objects, and
# its renders by vornrender.
if(TARGET volume_units_test)
  target_link_libraries(volume_units_test PRIVATE VornShaderInternals)
endif()
if(TARGET volume_render_test)
  target_compile_definitions(volume_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                        VORN_VOLUMES_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/volumes.json")
  add_dependencies(volume_render_test vornrender)
endif()
