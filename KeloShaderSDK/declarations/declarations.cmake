# The declaration file shipped beside the library (VornShaders.decl beside
# libVornShaders.so): a small program built from the parameter lists writes it
# each time the library is linked, so whatever uses the library finds it there.
add_executable(kelo_declaration_writer ${CMAKE_CURRENT_LIST_DIR}/keloDeclarationWriter.cpp)
target_link_libraries(kelo_declaration_writer PRIVATE KeloSDKHeaders)
# A tool the build runs, so without the sanitizers: their runtime need not be
# found where the build runs it.
if(VORN_SANITIZE)
  target_compile_options(kelo_declaration_writer PRIVATE -fno-sanitize=all)
  target_link_options(kelo_declaration_writer PRIVATE -fno-sanitize=all)
endif()
add_dependencies(VornShaders kelo_declaration_writer)
set_property(TARGET VornShaders APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:kelo_declaration_writer>)
set(KELO_DECLARATION_FILE $<TARGET_FILE_DIR:VornShaders>/$<TARGET_FILE_BASE_NAME:VornShaders>.decl)
add_custom_command(TARGET VornShaders POST_BUILD COMMAND kelo_declaration_writer ${KELO_DECLARATION_FILE}
                   COMMENT "Writing the declaration file of VornShaders" VERBATIM)
# Where the file is, for the install rules.
set_property(TARGET VornShaders PROPERTY VORN_DECLARATION_FILE ${KELO_DECLARATION_FILE})

# kelo_ship_library_declarations(TARGET [MORE.decl ...]): the declaration file
# of a shader library that carries the library's objects whole: the library's
# declarations, then those of its own shaders.
function(kelo_ship_library_declarations target)
  add_dependencies(${target} kelo_declaration_writer)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:kelo_declaration_writer> ${ARGN})
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND kelo_declaration_writer
                             $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.decl ${ARGN}
                     VERBATIM)
endfunction()
