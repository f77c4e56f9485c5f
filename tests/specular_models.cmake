# The PhongE lobe and the anisotropic reflectance model are tested in this
# suite's own build of their sources.
if(TARGET specular_models_test)
  target_sources(specular_models_test PRIVATE
                 ${CMAKE_SOURCE_DIR}/KeloShaderSDK/shaders/keloAnisotropicReflectance.cpp
                 ${CMAKE_SOURCE_DIR}/KeloShaderSDK/shaders/keloPhongELobe.cpp)
endif()
