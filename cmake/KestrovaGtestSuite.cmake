# A GoogleTest suite: its program, its tests as gtest_discover_tests finds
# them, each with the suite's labels and time limit, and for a suite built for
# Windows too, that build's run under wine.
#
# kestrova_gtest_suite(NAME SOURCES file... [LIBRARIES target...] LABELS label...
#                      [TIMEOUT seconds] [PREFIX text] [IN_BUILD_DIR] [OWN_DISPLAY] [WINDOWS])
#   LIBRARIES     what it links besides GoogleTest's main
#   TIMEOUT       each test's limit (ctest's own without)
#   PREFIX        put before each test's name, e.g. "drill."
#   IN_BUILD_DIR  the tests run in the build folder, where the assets are, as
#                 the programs do
#   OWN_DISPLAY   each test, and the listing of them, on an Xvfb display of its
#                 own (tests/support/own_display.py): no other test's clients
#                 come and go on it
#   WINDOWS       net.windows_cross_compile builds it for Windows too (from
#                 tests/net, cmake/BuildWindowsNetTests.cmake), and the test
#                 windows.NAME runs that build under wine
include(GoogleTest)

# Where net.windows_cross_compile builds the suites marked WINDOWS.
set(KESTROVA_WINDOWS_NET_DIR ${CMAKE_BINARY_DIR}/windows-net)

function(kestrova_gtest_suite name)
  cmake_parse_arguments(S "IN_BUILD_DIR;OWN_DISPLAY;WINDOWS" "TIMEOUT;PREFIX" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${S_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${S_LIBRARIES} GTest::gtest_main)
  # Built for Windows, the program cannot list its tests here: windows.NAME
  # runs it whole.
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()

  set(discover DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  if(S_PREFIX)
    list(APPEND discover TEST_PREFIX ${S_PREFIX})
  endif()
  if(S_IN_BUILD_DIR)
    list(APPEND discover WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  if(S_TIMEOUT)
    list(APPEND discover PROPERTIES TIMEOUT ${S_TIMEOUT})
  endif()
  if(S_OWN_DISPLAY)
    find_package(Python3 COMPONENTS Interpreter REQUIRED)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "${Python3_EXECUTABLE};${CMAKE_SOURCE_DIR}/tests/support/own_display.py")
  endif()
  gtest_discover_tests(${name} ${discover})
  # gtest_discover_tests splits list-valued properties apart, so the labels
  # are set by a script that ctest runs after the tests have been discovered.
  set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  string(JOIN ";" label_list ${S_LABELS})
  file(WRITE ${labels} "set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${label_list}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})

  if(S_WINDOWS)
    find_program(MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix)
    if(MINGW_CXX)
      # The Windows build keeps this folder's place in its own build folder.
      file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
      # Declared at the end of tests/net, after net.windows_cross_compile,
      # which builds it: every Windows run starts there, in the order the
      # suites came.
      cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}/tests/net]]
        CALL _kestrova_windows_run [[${name}]] [[${KESTROVA_WINDOWS_NET_DIR}/${folder}/${name}.exe]])")
    endif()
  endif()
endfunction()

# The Windows build of a suite, under wine, on a Windows desktop of its own;
# skipped, saying why, without wine or without a source that build needs.
function(_kestrova_windows_run name program)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME windows.${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/windows/run_under_wine.py ${program})
  set_tests_properties(windows.${name} PROPERTIES
    ENVIRONMENT "KESTROVA_BUILD_DIR=${CMAKE_BINARY_DIR};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/support;PYTHONDONTWRITEBYTECODE=1;PYTHONUNBUFFERED=1"
    LABELS windows
    FIXTURES_REQUIRED windows_net_tests
    SKIP_RETURN_CODE 77
    TIMEOUT 600)
endfunction()
