# The surface-material suite runs the probe light and the probe surface of
# tests/probe beside the library; the Lambert render suite runs vornrender.
if(TARGET lambert_render_test)
  target_compile_definitions(lambert_render_test PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>")
  add_dependencies(lambert_render_test vornrender)
endif()
