# The intersection suite links only the geometry library.
add_executable(geometry_check geometry_check.cpp)
target_link_libraries(geometry_check PRIVATE vorngeometry GTest::gtest_main)
gtest_discover_tests(geometry_check DISCOVERY_TIMEOUT 60)
