# Probe shaders: a shader library of the tests' own, the library's objects
# (VornShaderInternals, whole) with tests/probe, for what the product library keeps internal (the
# colour-transform cache, the shading-state preparation, the light frame's
# area-shape test) or instantiates only in later shaders (the colour-operation
# template).
file(GLOB VORN_PROBE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/probe/*.cpp)
add_library(vorn_probe_shaders SHARED ${VORN_PROBE_SOURCES})
target_link_libraries(vorn_probe_shaders PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,VornShaderInternals>")
target_link_options(vorn_probe_shaders PRIVATE -Wl,--no-undefined)
kelo_ship_library_declarations(vorn_probe_shaders ${CMAKE_CURRENT_SOURCE_DIR}/probe/vorn_probe_shaders.decl)

foreach(suite area_light_side_test color_transform_test color_operation_test hair_fur_test ocean_test
              pass_writers_test scatter_test shading_state_test specular_test surface_test use_background_test)
  if(TARGET ${suite})
    target_compile_definitions(${suite} PRIVATE VORN_PROBE_SHADERS_PATH="$<TARGET_FILE:vorn_probe_shaders>")
    add_dependencies(${suite} vorn_probe_shaders)
  endif()
endforeach()
