# The render suites run the vornrender binary on small scenes and read its EXR
# files back with oiiotool.
foreach(suite render_scene_test render_bad_input_test render_passes_test count_limits_test describe_command_test
        first_scene_test render_motion_test render_exr_layout_test render_command_line_test)
  if(TARGET ${suite})
    target_compile_definitions(${suite} PRIVATE VORNRENDER_PATH="$<TARGET_FILE:vornrender>")
    add_dependencies(${suite} vornrender)
  endif()
endforeach()

# The bad-input suite hands vornrender broken copies of the libraries.
if(TARGET render_bad_input_test)
  target_compile_definitions(render_bad_input_test PRIVATE VORN_STANDINS_PATH="$<TARGET_FILE:vornstandins>")
endif()

# The export suite loads scenes in process, with the stand-ins beside the library.
if(TARGET render_export_test)
  target_link_libraries(render_export_test PRIVATE vornscene)
endif()

# The command-line suite also renders the hair demo scene.
if(TARGET render_command_line_test)
  target_compile_definitions(render_command_line_test PRIVATE VORN_DEMO_SCENES="${CMAKE_SOURCE_DIR}/examples/scenes")
endif()

# The motion suite also renders the passes demo scene.
if(TARGET render_motion_test)
  target_compile_definitions(render_motion_test PRIVATE VORN_PASSES_SCENE="${CMAKE_SOURCE_DIR}/examples/scenes/passes.json")
endif()
