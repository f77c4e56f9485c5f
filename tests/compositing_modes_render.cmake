# Every Surface material in every compositing mode, rendered end to end by vornrender.
if(TARGET compositing_modes_render_test)
  target_compile_definitions(compositing_modes_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>")
  add_dependencies(compositing_modes_render_test vornrender)
endif()
