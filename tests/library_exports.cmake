# The export suite reads the library's dynamic symbol table with the command
# line's reader and compares it with the checked-in lists of tests/exports.
if(TARGET library_exports_test)
  target_sources(library_exports_test PRIVATE ${CMAKE_SOURCE_DIR}/renderer/cli/library_exports.cpp)
  target_include_directories(library_exports_test PRIVATE ${CMAKE_SOURCE_DIR}/renderer/cli)
  target_compile_definitions(library_exports_test PRIVATE
                             VORN_EXPORTS_LIST="${CMAKE_CURRENT_SOURCE_DIR}/exports/library_exports.txt"
                             VORN_NOT_BUILT_LIST="${CMAKE_CURRENT_SOURCE_DIR}/exports/not_built_yet.txt")
endif()
