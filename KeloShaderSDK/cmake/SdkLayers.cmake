# The layers of the library's source, from the bottom up: each folder with the
# folders it builds on. A folder may include its own headers, those of the
# folders it builds on and everything below them; an include that runs back up
# fails the build (CheckSdkLayers.cmake). "kelo" is include/kelo, the public
# records other code reads or writes; "shaders" is the shader families, the top.
set(KELO_LAYERS kelo foundation services colour noiseAndRamps frameBuffers lights shading scatter volumes framework
                surface shaders)
set(KELO_LAYER_USES_kelo "")
set(KELO_LAYER_USES_foundation kelo)
set(KELO_LAYER_USES_services foundation)
set(KELO_LAYER_USES_colour services)
set(KELO_LAYER_USES_noiseAndRamps services)
set(KELO_LAYER_USES_frameBuffers services)
set(KELO_LAYER_USES_lights frameBuffers)
set(KELO_LAYER_USES_shading frameBuffers)
set(KELO_LAYER_USES_scatter shading)
set(KELO_LAYER_USES_volumes shading)
set(KELO_LAYER_USES_framework shading)
set(KELO_LAYER_USES_surface framework lights scatter)
set(KELO_LAYER_USES_shaders surface volumes colour noiseAndRamps)
# The renderer interface, which every layer may include.
set(KELO_LAYER_OUTSIDE vorn)

# Sets `out` to the folders `layer` may include: itself and all it builds on.
function(kelo_layer_closure layer out)
  set(reached ${layer})
  set(pending ${KELO_LAYER_USES_${layer}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST reached)
      list(APPEND reached ${next})
      list(APPEND pending ${KELO_LAYER_USES_${next}})
    endif()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()
