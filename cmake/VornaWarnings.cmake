# Strict warnings for the project's own targets (not for third-party headers,
# which come in as system includes).
function(vorna_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# A GoogleTest executable. Its main (tests/support/test_main.cpp) puts Qt on
# the offscreen platform, selects the Brazilian locale and names the folder
# the window pictures go to, so every way of starting a test sees the same.
# TIMEOUT (seconds) is for a program whose tests run longer than the
# default limit the test command gives every test.
function(vorna_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_compile_definitions(${name} PRIVATE VORNA_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Core)
  vorna_strict(${name})
  if(VORNA_PCH)
    list(LENGTH T_SOURCES n_sources)
    if(n_sources GREATER 2)
      vorna_pch(${name})
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    endif()
  endif()
  if(T_TIMEOUT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
  endif()
endfunction()

# The replay of a fuzz target's corpus as a GoogleTest program of every
# build: tests/support/fuzz_corpus_test.cpp feeds each file of CORPUS to the
# target's own entry point (LLVMFuzzerTestOneInput in SOURCES), so an input
# the fuzzer kept (one that once crashed, leaked or broke an output) is tried
# again by every compiler, the sanitizer build included, without libFuzzer.
function(vorna_fuzz_corpus name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_CORPUS OR NOT IS_DIRECTORY ${F_CORPUS})
    message(FATAL_ERROR "vorna_fuzz_corpus(${name}): CORPUS '${F_CORPUS}' is not a folder")
  endif()
  add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_corpus_test.cpp
                         ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE VORNA_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output"
                                             VORNA_FUZZ_CORPUS="${F_CORPUS}")
  target_link_libraries(${name} PRIVATE ${F_LIBS} GTest::gtest Qt6::Core)
  vorna_strict(${name})
  # One test program per target, each with the same test: the prefix tells
  # them apart.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_PREFIX ${name}.)
endfunction()

# Precompiles the Qt and standard headers nearly every file of a target
# includes; on two cores this is most of a clean build's time.
option(VORNA_PCH "Use precompiled headers" ON)
function(vorna_pch target)
  if(VORNA_PCH)
    target_precompile_headers(${target} PRIVATE
      <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
      <QtCore/QObject> <QtCore/QHash> <QtCore/QVector>
      <functional> <memory> <vector> <string>)
  endif()
endfunction()
function(vorna_pch_widgets target)
  if(VORNA_PCH)
    vorna_pch(${target})
    target_precompile_headers(${target} PRIVATE <QtWidgets/QWidget> <QtGui/QPainter>)
  endif()
endfunction()
