# The network library and its tests alone, without SFML: CMakeLists.txt takes
# this instead of the whole project when KESTROVA_NET_ONLY is on. The test
# net.windows_cross_compile configures the project so with the mingw-w64
# toolchain file (cmake/BuildWindowsNetTests.cmake), which gives the Windows
# side of the socket layer and its tests, run under wine by windows.net_tests.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra)
endif()
enable_testing()

if(CMAKE_CROSSCOMPILING)
  # This machine's GoogleTest library is built for this machine: Debian's
  # copy of its source (package googletest) is built with the cross compiler.
  set(KESTROVA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source, built for the target")
  if(NOT EXISTS ${KESTROVA_GTEST_SOURCE}/googletest/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest source in ${KESTROVA_GTEST_SOURCE}: apt-get install googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KESTROVA_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  # The C++ and thread runtimes go inside the test program, which then runs
  # under wine without MinGW's DLLs beside it.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")
else()
  find_package(GTest REQUIRED)
endif()

include(cmake/KestrovaLayers.cmake)
kestrova_layer_part(words LAYER screen HEADERS Words.h SOURCES Words.cpp)
include(cmake/KestrovaGtestSuite.cmake)
add_subdirectory(src/net)
add_subdirectory(tests/support)
add_subdirectory(tests/net)

# Only here does the Winsock file compile: a warning in it fails the build.
foreach(target kestrova_words kestrova_net kestrova_test_support net_tests kestrova_mapping mapping_tests)
  target_compile_options(${target} PRIVATE -Werror)
endforeach()
