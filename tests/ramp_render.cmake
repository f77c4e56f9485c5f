# The ramp shader rendered end to end by vornrender, the demo scene among them.
if(TARGET ramp_render_test)
  target_compile_definitions(ramp_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                      VORN_RAMP_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/ramp.json")
  add_dependencies(ramp_render_test vornrender)
endif()
