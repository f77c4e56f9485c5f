# The ocean's suite also drives the scene reader's grids and the renderer's
# displacement; its render suite runs vornrender on the demo scene.
if(TARGET ocean_test)
  target_link_libraries(ocean_test PRIVATE vornscene)
endif()
if(TARGET ocean_render_test)
  target_compile_definitions(ocean_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                       VORN_OCEAN_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/ocean.json")
  add_dependencies(ocean_render_test vornrender)
endif()
