# The installed package in use: tests/install_package.sh installs the built
# tree into a temporary prefix and builds and runs examples/host against it,
# with this build's compiler, warnings and sanitizers.
set(VORN_EXAMPLE_FLAGS -Wall -Wextra ${VORN_SANITIZE_OPTIONS})
if(VORN_WERROR)
  list(APPEND VORN_EXAMPLE_FLAGS -Werror)
endif()
list(JOIN VORN_EXAMPLE_FLAGS " " VORN_EXAMPLE_FLAGS)
add_test(NAME install_package
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                 ${CMAKE_INSTALL_LIBDIR} ${PROJECT_VERSION} ${CMAKE_CXX_COMPILER}
                 "-DCMAKE_CXX_FLAGS=${VORN_EXAMPLE_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}")
if(VORN_SANITIZE)
  set_tests_properties(install_package PROPERTIES ENVIRONMENT VORN_SANITIZED=1)
endif()
