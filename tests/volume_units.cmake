# The volume engine's clippers and integration, tested in this suite's own build of their sources.
if(TARGET volume_units_test)
  target_sources(volume_units_test PRIVATE ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/volumes/keloVolumeClipping.cpp
                                           ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/volumes/keloVolumeIntegration.cpp)
endif()
