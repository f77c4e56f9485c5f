# The life-cycle and tracing tests run the recording shaders, a small library
# of their own that links the host directly.
add_library(vorn_recording_shaders SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixture/recording_shaders/recording_shaders.cpp)
target_compile_definitions(vorn_recording_shaders PRIVATE VORN_RENDERER_BUILD)
target_link_libraries(vorn_recording_shaders PRIVATE vornhost)
target_link_libraries(vorn_recording_shaders PRIVATE KeloSDKHeaders)
vorn_ship_declarations(vorn_recording_shaders ${CMAKE_CURRENT_SOURCE_DIR}/fixture/recording_shaders/vorn_recording_shaders.decl)
foreach(suite host_life_cycle_test host_connections_test host_tracing_test library_declarations_test)
  if(TARGET ${suite})
    target_include_directories(${suite} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fixture/recording_shaders)
    target_compile_definitions(${suite} PRIVATE
                               VORN_RECORDING_SHADERS_PATH="$<TARGET_FILE:vorn_recording_shaders>")
    add_dependencies(${suite} vorn_recording_shaders)
  endif()
endforeach()
if(TARGET library_declarations_test)
  target_link_libraries(library_declarations_test PRIVATE vornscene)
endif()
