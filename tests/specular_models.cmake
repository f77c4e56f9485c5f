# The PhongE lobe and the anisotropic reflectance model are tested on the
# library's objects.
if(TARGET specular_models_test)
  target_link_libraries(specular_models_test PRIVATE VornShaderInternals)
endif()
