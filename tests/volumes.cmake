# The volume engine: its clippers and integration in the units suite's own build of their sources, and
# its renders by vornrender.
if(TARGET volume_units_test)
  target_sources(volume_units_test PRIVATE ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/volumes/keloVolumeClipping.cpp
                                           ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK/volumes/keloVolumeIntegration.cpp)
endif()
if(TARGET volume_render_test)
  target_compile_definitions(volume_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>"
                                                        VORN_VOLUMES_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/volumes.json")
  add_dependencies(volume_render_test vornrender)
endif()
