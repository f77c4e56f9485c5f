# The colour-transform suite checks the cache against OpenColorIO applied directly.
target_link_libraries(color_transform_test PRIVATE vorncolour PkgConfig::OpenColorIO)
