# Strict warnings for the project's own targets (not for third-party headers,
# which come in as system includes).
function(vorna_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A GoogleTest executable with the offscreen Qt platform and Brazilian locale
# that every test of the project runs under.
function(vorna_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  vorna_strict(${name})
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=pt_BR.UTF-8;LC_ALL=pt_BR.UTF-8;VORNA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output"
    DISCOVERY_TIMEOUT 60)
endfunction()
