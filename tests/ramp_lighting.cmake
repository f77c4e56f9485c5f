# The ramp shader's lighting terms and pass records are tested directly.
if(TARGET ramp_lighting_test)
  target_link_libraries(ramp_lighting_test PRIVATE VornShaderInternals)
endif()
