# The life-cycle suite runs probe shaders built on the framework templates, in a
# small library of their own with the library's objects they use (the binding
# among them, which the host hands its handle as it loads the probes).
add_library(vorn_framework_probe SHARED ${CMAKE_CURRENT_SOURCE_DIR}/framework_probe/framework_probe_shaders.cpp)
target_link_libraries(vorn_framework_probe PRIVATE VornShaderInternals)
target_link_options(vorn_framework_probe PRIVATE -Wl,--no-undefined)
vorn_ship_declarations(vorn_framework_probe ${CMAKE_CURRENT_SOURCE_DIR}/framework_probe/vorn_framework_probe.decl)
if(TARGET shader_lifecycle_test)
  target_include_directories(shader_lifecycle_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/framework_probe)
  # The suite also uses MIDataPtr itself, which calls the host directly.
  target_compile_definitions(shader_lifecycle_test PRIVATE VORN_RENDERER_BUILD
                             VORN_FRAMEWORK_PROBE_PATH="$<TARGET_FILE:vorn_framework_probe>")
  add_dependencies(shader_lifecycle_test vorn_framework_probe)
endif()
