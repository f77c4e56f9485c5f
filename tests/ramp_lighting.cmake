# The ramp shader's lighting terms and pass records are tested in this suite's
# own build of their sources.
if(TARGET ramp_lighting_test)
  set(sdk ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK)
  target_sources(ramp_lighting_test PRIVATE
                 ${sdk}/surface/keloRampLighting.cpp ${sdk}/surface/keloRampPassRecords.cpp
                 ${sdk}/shading/keloAreaLightTerms.cpp ${sdk}/shading/keloShadingModels.cpp
                 ${sdk}/noiseAndRamps/keloRamp.cpp ${sdk}/framework/keloConstants.cpp
                 ${sdk}/frameBuffers/keloFrameBufferWriters.cpp ${sdk}/services/keloRendererBinding.cpp)
endif()
