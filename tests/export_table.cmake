# The export-table suite reads KeloShaderSDK/README.md and the sources beside
# the library's symbol table, which it reads as vornrender --exports does.
if(TARGET export_table_test)
  target_compile_definitions(export_table_test PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                       VORN_EXPORT_TABLE="${CMAKE_SOURCE_DIR}/KeloShaderSDK/README.md")
endif()
