# The layered shader and the colour and material utilities rendered end to end, the demo scene among them.
if(TARGET layered_render_test)
  target_compile_definitions(layered_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                         VORN_LAYERED_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/layered.json")
  add_dependencies(layered_render_test vornrender)
endif()
