# The ramp shader's lighting terms and pass records are tested in this suite's
# own build of their sources.
if(TARGET ramp_lighting_test)
  set(sdk ${CMAKE_SOURCE_DIR}/KeloShaderSDK/SDK)
  set(shaders ${CMAKE_SOURCE_DIR}/KeloShaderSDK/shaders)
  target_sources(ramp_lighting_test PRIVATE
                 ${shaders}/keloRampLighting.cpp ${shaders}/keloRampPassRecords.cpp
                 ${sdk}/shading/keloAreaLightTerms.cpp ${sdk}/shading/keloShadingModels.cpp
                 ${sdk}/noiseAndRamps/keloRamp.cpp ${sdk}/foundation/keloConstants.cpp
                 ${sdk}/frameBuffers/keloFrameBufferWriters.cpp ${sdk}/services/keloRendererBinding.cpp)
endif()
