# vorn_ship_declarations(TARGET FILE): puts the declaration file FILE of the
# shader library TARGET beside it (NAME.decl beside libNAME.so), where the
# renderer reads it when it loads the library. It is copied each time the
# library is linked, and a change to it relinks the library.
function(vorn_ship_declarations target file)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy ${file}
                             $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.decl
                     VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()
