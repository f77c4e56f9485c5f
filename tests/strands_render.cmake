# The hair and background demo scenes rendered end to end by vornrender.
if(TARGET hair_render_test)
  target_compile_definitions(hair_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                      VORN_HAIR_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/hair.json")
  add_dependencies(hair_render_test vornrender)
endif()
if(TARGET background_render_test)
  target_compile_definitions(background_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                            VORN_BACKGROUND_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/background.json")
  add_dependencies(background_render_test vornrender)
endif()
