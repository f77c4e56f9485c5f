# Suites of the scene-file layer.
foreach(suite mesh_instancing_test parameter_block_test scene_roles_test scene_pass_names_test)
  if(TARGET ${suite})
    target_link_libraries(${suite} PRIVATE vornscene)
  endif()
endforeach()
