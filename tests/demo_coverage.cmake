# The demo-coverage suite reads the library's symbol table, as vornrender
# --exports does, and the demo scenes.
if(TARGET demo_coverage_test)
  target_compile_definitions(demo_coverage_test PRIVATE VORN_DEMO_SCENES="${CMAKE_SOURCE_DIR}/examples/scenes")
  find_package(nlohmann_json CONFIG REQUIRED)
  target_link_libraries(demo_coverage_test PRIVATE nlohmann_json::nlohmann_json)
endif()
