# The shading engine rendered end to end by vornrender.
if(TARGET render_shading_engine_test)
  target_compile_definitions(render_shading_engine_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>")
  add_dependencies(render_shading_engine_test vornrender)
endif()
