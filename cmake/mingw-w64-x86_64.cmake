# 64-bit Windows with Debian's mingw-w64, posix thread model (GoogleTest and
# std::thread need it with GCC 12). Used by tools/build-windows.sh for SFML and
# for the game alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTROVA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTROVA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTROVA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTROVA_MINGW}-windres)

# Programs run on this machine; headers come from the Windows side only.
# Libraries may also come from the folders handed in with CMAKE_LIBRARY_PATH
# (SFML's bundled dependencies, the case-mapped import libraries), which sit
# outside the MinGW root.
set(CMAKE_FIND_ROOT_PATH /usr/${KESTROVA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# SFML's own build finds its bundled headers by path and asks for BOTH.
if(NOT CMAKE_FIND_ROOT_PATH_MODE_INCLUDE)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
