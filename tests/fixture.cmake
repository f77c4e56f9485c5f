# Test code calls the stand-in renderer's mi_ functions directly: declare them
# as the renderer's own (default visibility) so they bind to libvornhost.
target_compile_definitions(vorn_fixture PUBLIC VORN_RENDERER_BUILD)
