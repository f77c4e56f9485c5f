# The scatter units are tested in this suite's own build of their sources (and
# the boxes the scene export makes for them); the cache suite takes probe shaders (a connected colour, a light, a scatter
# material) from the probe library.
if(TARGET scatter_units_test)
  target_sources(scatter_units_test PRIVATE
                 ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/scatter/keloScatterGrid.cpp
                 ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/scatter/keloScatterHolders.cpp
                 ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/scatter/keloScatterPointState.cpp
                 ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/scatter/keloScatterSampling.cpp
                 ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/scatter/keloTriangleBoxes.cpp)
  # The scene export's boxes, with the stand-ins' base library for the scene.
  target_link_libraries(scatter_units_test PRIVATE vornscene)
  target_compile_definitions(scatter_units_test PRIVATE VORN_STANDINS_PATH="$<TARGET_FILE:vornstandins>")
  add_dependencies(scatter_units_test vornstandins)
endif()
if(TARGET scatter_render_test)
  target_compile_definitions(scatter_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>")
  add_dependencies(scatter_render_test vornrender)
endif()
