# The specular materials rendered end to end by vornrender, the demo scene among them.
if(TARGET specular_render_test)
  target_compile_definitions(specular_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                          VORN_SPECULAR_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/specular.json")
  add_dependencies(specular_render_test vornrender)
endif()
