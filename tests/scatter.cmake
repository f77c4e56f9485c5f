# The scatter units are tested on the library's objects (and the boxes the
# scene export makes for them); the cache suite takes probe shaders (a
# connected colour, a light, a scatter material) from the probe library.
if(TARGET scatter_units_test)
  target_link_libraries(scatter_units_test PRIVATE VornShaderInternals)
  # The scene export's boxes, with the stand-ins' base library for the scene.
  target_link_libraries(scatter_units_test PRIVATE vornscene)
endif()
if(TARGET scatter_render_test)
  target_compile_definitions(scatter_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>")
  add_dependencies(scatter_render_test vornrender)
endif()
