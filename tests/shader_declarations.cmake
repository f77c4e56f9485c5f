# The declaration suite checks the stand-ins' parameter lists beside the library's.
if(TARGET shader_declarations_test)
  target_include_directories(shader_declarations_test PRIVATE ${CMAKE_SOURCE_DIR}/renderer/shaders)
endif()
