# The image-output suite links the writers; it reads files back with oiiotool.
add_executable(image_output_check image_output_check.cpp fixture/exr_readback.cpp)
target_include_directories(image_output_check PRIVATE fixture)
target_link_libraries(image_output_check PRIVATE vornoutput GTest::gtest_main)
gtest_discover_tests(image_output_check DISCOVERY_TIMEOUT 60)
