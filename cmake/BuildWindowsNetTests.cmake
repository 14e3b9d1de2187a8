# Builds the network library and its tests for 64-bit Windows: this project
# configured with them alone (KESTROVA_NET_ONLY, no SFML) and the mingw-w64
# toolchain file, then net_tests built, into BINARY/tests/net/net_tests.exe.
# The test net.windows_cross_compile runs it; windows.net_tests runs the result
# under wine.
#
#   cmake -DSOURCE=<this project> -DBINARY=<build folder> -P BuildWindowsNetTests.cmake
foreach(var SOURCE BINARY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "usage: cmake -DSOURCE=<project> -DBINARY=<build folder> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DKESTROVA_NET_ONLY=ON -DCMAKE_BUILD_TYPE=Release
          -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/mingw-w64-x86_64.cmake
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "configuring the Windows build of the network tests failed")
endif()
# Two compilers at a time: the build shares its machine with the tests.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target net_tests --parallel 2 RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "building the network tests for Windows failed")
endif()
message(STATUS "built ${BINARY}/tests/net/net_tests.exe")
