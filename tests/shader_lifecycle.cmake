# The life-cycle suite runs probe shaders built on the framework templates, in a
# small library of their own that links the host directly.
add_library(vorn_framework_probe SHARED ${CMAKE_CURRENT_SOURCE_DIR}/framework_probe/framework_probe_shaders.cpp
                                        ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/frameBuffers/keloFrameBufferWriters.cpp
                                        ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/services/keloMessages.cpp)
target_compile_definitions(vorn_framework_probe PRIVATE VORN_RENDERER_BUILD)
target_link_libraries(vorn_framework_probe PRIVATE KeloSDKHeaders vornhost)
if(TARGET shader_lifecycle_test)
  target_include_directories(shader_lifecycle_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/framework_probe)
  # The suite also uses MIDataPtr itself, which calls the host directly.
  target_compile_definitions(shader_lifecycle_test PRIVATE VORN_RENDERER_BUILD
                             VORN_FRAMEWORK_PROBE_PATH="$<TARGET_FILE:vorn_framework_probe>")
  add_dependencies(shader_lifecycle_test vorn_framework_probe)
endif()
