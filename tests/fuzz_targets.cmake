# The libFuzzer targets of fuzz/ join the build when VORN_FUZZ is on (clang only;
# scripts/fuzz.sh configures such a build of its own).
option(VORN_FUZZ "Build the libFuzzer targets" OFF)
if(VORN_FUZZ)
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
