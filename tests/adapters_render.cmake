# The frame-buffer adapters rendered end to end in their demo scene.
if(TARGET adapters_render_test)
  target_compile_definitions(adapters_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                             VORN_ADAPTERS_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/adapters.json")
  add_dependencies(adapters_render_test vornrender)
endif()
