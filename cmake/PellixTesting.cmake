# Test helpers shared by every subsystem's tests/ folder.
#
#   pellix_add_gtest(NAME name SOURCES a.cpp ... [LIBS lib ...] [LABELS unit|gui|peer ...]
#                    [OPTIMIZED])
#
# Each test runs through tests/isolate.sh, which gives it a fresh HOME,
# XDG folders and PELLIX_RUNTIME_DIR, so tests never share state with each
# other or with the user who runs them.
find_package(GTest REQUIRED)
include(GoogleTest)

set(PELLIX_TEST_ISOLATE ${CMAKE_SOURCE_DIR}/tests/isolate.sh)

# The sanitizers are there to check the code under test. A test program's
# own files (those in a tests folder) are compiled without them: their
# instrumentation took more than half of the sanitizer build's compile
# time, for code that only calls what is checked. Product files a test
# program compiles itself keep them.
function(_pellix_test_code_unsanitized sources)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    # Two test programs of one folder can share a file.
    get_property(options SOURCE ${source} PROPERTY COMPILE_OPTIONS)
    if("/${relative}" MATCHES "/tests/" AND NOT "-fno-sanitize=all" IN_LIST options)
      set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=all)
    endif()
  endforeach()
endfunction()

function(pellix_add_gtest)
  cmake_parse_arguments(T "OPTIMIZED" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if("unit" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY PELLIX_UNIT_TEST_TARGETS ${T_NAME})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} pellix_gtest_main GTest::gmock)
  # Test code is compiled unoptimized: most of a test program's compile
  # time went to optimizing what GoogleTest's macros expand to, code that
  # runs once. The libraries under test keep the build's optimization;
  # OPTIMIZED keeps it for tests whose own code walks large inputs.
  if(NOT T_OPTIMIZED)
    target_compile_options(${T_NAME} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
  endif()
  pellix_build_paths(${T_NAME}
    PELLIX_SOURCE_DIR ${CMAKE_SOURCE_DIR}
    PELLIX_BINARY_DIR ${CMAKE_BINARY_DIR}
    PELLIX_TEXMF_DIR ${PELLIX_TEXMF_DIR})
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${PELLIX_TEST_ISOLATE})
  # Window tests get an X server of their own (see tests/isolate.sh): many
  # clients connecting to one server at once are sometimes refused.
  set(T_ENVIRONMENT "")
  if("gui" IN_LIST T_LABELS)
    set(T_ENVIRONMENT "PELLIX_OWN_DISPLAY=1")
  endif()
  # A list inside PROPERTIES must keep its semicolons escaped, or only the
  # first label would reach the tests.
  string(REPLACE ";" "\\;" T_LABELS_ESCAPED "${T_LABELS}")
  if(PELLIX_SANITIZE)
    _pellix_test_code_unsanitized("${T_SOURCES}")
    # The sanitizer build runs each program whole (scripts/run_whole_tests.sh)
    # and needs no list of its cases: listing them would start every program
    # once at build time, more than half a second each under the sanitizers.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${T_NAME} PROPERTIES
      LABELS "${T_LABELS}" TIMEOUT 1800 ENVIRONMENT "${T_ENVIRONMENT}")
  else()
    # A case against the peers may make fonts on an empty cache with the
    # real TeX tools, which on a busy machine takes more than five minutes;
    # the limit is there to end hangs, not to time the work.
    set(T_CASE_TIMEOUT 300)
    if("peer" IN_LIST T_LABELS)
      set(T_CASE_TIMEOUT 900)
    endif()
    gtest_discover_tests(${T_NAME}
      DISCOVERY_TIMEOUT 60
      # Test names stay the same from build to build: parameter values
      # printed as raw bytes would change them.
      NO_PRETTY_VALUES
      PROPERTIES LABELS "${T_LABELS_ESCAPED}" TIMEOUT ${T_CASE_TIMEOUT} ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()
