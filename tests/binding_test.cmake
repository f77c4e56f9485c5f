# The binding test compiles the library's binding into itself, with no host:
# its mi_ functions must stay the binding's forwarders, resolved through a
# lookup the test replaces.
if(TARGET binding_test)
  target_sources(binding_test PRIVATE ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/services/keloRendererBinding.cpp)
  set_property(TARGET binding_test PROPERTY LINK_LIBRARIES GTest::gtest_main GTest::gtest ${CMAKE_DL_LIBS}
                                                           Threads::Threads)
  target_include_directories(binding_test PRIVATE $<TARGET_PROPERTY:KeloSDKHeaders,INTERFACE_INCLUDE_DIRECTORIES>)
endif()
