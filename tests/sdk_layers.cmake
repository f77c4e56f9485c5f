# The layer check of the library's includes on small source trees: one that
# keeps the layers, and one for each include or folder it must refuse (the
# check fails with the reason expected).
function(vorn_sdk_layers_case name refusal)
  add_test(NAME sdk_layers_${name}
           COMMAND ${CMAKE_COMMAND} -DKELO_SOURCE_ROOT=${CMAKE_CURRENT_SOURCE_DIR}/sdk_layers/${name} -P
                   ${CMAKE_SOURCE_DIR}/KeloShaderSDK/cmake/CheckSdkLayers.cmake)
  if(refusal)
    set_tests_properties(sdk_layers_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${refusal}")
  endif()
endfunction()

vorn_sdk_layers_case(allowed "")
vorn_sdk_layers_case(back_up "SDK/foundation/keloLow.h: \"surface/keloSurface.h\" runs back up")
vorn_sdk_layers_case(bare "SDK/lights/keloBare.h: \"keloLightLoop.h\" is not written with its folder")
vorn_sdk_layers_case(no_layer "SDK/extras/keloExtra.h: its folder is not a layer")
