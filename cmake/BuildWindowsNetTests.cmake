# Builds the network library and its tests for 64-bit Windows: this project
# configured with them alone (KESTROVA_NET_ONLY, no SFML) and the mingw-w64
# toolchain file, then net_tests and mapping_tests built, into
# BINARY/tests/net/net_tests.exe and BINARY/tests/net/mapping/mapping_tests.exe,
# with miniupnpc from tools/build-windows-mapping.sh. The test
# net.windows_cross_compile runs it; windows.net_tests and
# windows.mapping_tests run the results under wine.
#
#   cmake -DSOURCE=<this project> -DBINARY=<build folder> -P BuildWindowsNetTests.cmake
foreach(var SOURCE BINARY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "usage: cmake -DSOURCE=<project> -DBINARY=<build folder> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

# What it builds. Without a source it needs, each gets a note beside it
# saying why instead, which run_under_wine.py shows as its skip.
set(programs ${BINARY}/tests/net/net_tests.exe ${BINARY}/tests/net/mapping/mapping_tests.exe)
foreach(program ${programs})
  file(REMOVE ${program}.unavailable)
endforeach()

# The port mapping's libraries, built for Windows once and kept in the cache.
execute_process(COMMAND bash ${SOURCE}/tools/build-windows-mapping.sh
  OUTPUT_VARIABLE mapping_prefix ERROR_VARIABLE errors RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
message("${errors}")
if(status)
  # A clone without ../shared beside it, as a player's or a new contributor's
  # is: the build names the archive it lacks, and the test is skipped (the
  # test's SKIP_REGULAR_EXPRESSION) only when that archive is truly not there.
  if(errors MATCHES "no source archive at ([^ \n]+)" AND NOT EXISTS "${CMAKE_MATCH_1}")
    set(why "no source archive at ${CMAKE_MATCH_1}")
    foreach(program ${programs})
      file(REMOVE ${program})
      file(WRITE ${program}.unavailable "${why} (net.windows_cross_compile)\n")
    endforeach()
    message("Windows sources unavailable: ${why}")
    return()
  endif()
  message(FATAL_ERROR "building miniupnpc for Windows failed")
endif()
string(REGEX REPLACE ".*\n" "" mapping_prefix "${mapping_prefix}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DKESTROVA_NET_ONLY=ON -DCMAKE_BUILD_TYPE=Release
          -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/mingw-w64-x86_64.cmake -DKESTROVA_MAPPING_PREFIX=${mapping_prefix}
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "configuring the Windows build of the network tests failed")
endif()
# Two compilers at a time: the build shares its machine with the tests.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target net_tests mapping_tests --parallel 2
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "building the network tests for Windows failed")
endif()
message(STATUS "built ${programs}")
