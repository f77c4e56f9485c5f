# The colour-transform cache is internal to the shader library: a probe library
# built from its source exports it to the suite, which also checks the results
# against OpenColorIO applied directly.
add_library(color_transform_probe SHARED color_transform_probe.cpp
            ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/KeloColorTransformCache.cpp
            ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/keloRendererBinding.cpp)
target_include_directories(color_transform_probe PRIVATE ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK
                                                         ${CMAKE_SOURCE_DIR}/renderer/include)
target_link_libraries(color_transform_probe PRIVATE vorncolour ${CMAKE_DL_LIBS})

target_link_libraries(color_transform_test PRIVATE vorncolour PkgConfig::OpenColorIO)
target_compile_definitions(color_transform_test
                           PRIVATE VORN_COLOR_TRANSFORM_PROBE="$<TARGET_FILE:color_transform_probe>")
add_dependencies(color_transform_test color_transform_probe)
