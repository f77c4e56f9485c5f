# The export suite reads the library's dynamic symbol table with the host's
# reader and compares it with the checked-in lists of tests/exports.
if(TARGET library_exports_test)
  target_compile_definitions(library_exports_test PRIVATE
                             VORN_EXPORTS_LIST="${CMAKE_CURRENT_SOURCE_DIR}/exports/library_exports.txt"
                             VORN_NOT_BUILT_LIST="${CMAKE_CURRENT_SOURCE_DIR}/exports/not_built_yet.txt")
endif()
