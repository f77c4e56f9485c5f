# The light kinds rendered end to end by vornrender, the lights demo scene among them.
if(TARGET light_kinds_render_test)
  target_compile_definitions(light_kinds_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                             VORN_LIGHTS_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/lights.json")
  add_dependencies(light_kinds_render_test vornrender)
endif()
