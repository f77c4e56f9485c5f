# The lights and shadow shaders rendered end to end by vornrender, the demo scene among them.
if(TARGET light_render_test)
  target_compile_definitions(light_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                       VORN_DEMO_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/spheres.json")
  add_dependencies(light_render_test vornrender)
endif()
