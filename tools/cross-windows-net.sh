#!/usr/bin/env bash
# Cross-compiles the network library (with its Winsock platform file) and its
# tests for 64-bit Windows with Debian's mingw-w64, so the Windows side of the
# socket layer keeps compiling while we work on Linux. Nothing is run here: the
# test windows.net_tests runs the result under wine.
#
# Usage: tools/cross-windows-net.sh [output-dir]
# GoogleTest is built once from Debian's sources (package googletest) into the
# output directory and reused while it is newer than those sources.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-${TMPDIR:-/tmp}/kestrova-cross-windows-net}"
GTEST_SRC=/usr/src/googletest/googletest

# The tests start threads, which mingw's win32 thread model lacks in GCC 12.
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null || CXX=x86_64-w64-mingw32-g++
command -v "$CXX" >/dev/null || { echo "missing $CXX: apt-get install g++-mingw-w64-x86-64" >&2; exit 1; }
[ -f "$GTEST_SRC/src/gtest-all.cc" ] || { echo "missing $GTEST_SRC: apt-get install googletest" >&2; exit 1; }
AR=x86_64-w64-mingw32-ar

CXXFLAGS=(-std=c++17 -O1 -Wall -Wextra)
mkdir -p "$OUT/obj"

# Compiles each "source object" pair in parallel; fails if any one fails.
compile() {
  local flags=("${!1}") pids=() status=0
  shift
  while [ $# -gt 0 ]; do
    "$CXX" "${flags[@]}" -c "$1" -o "$2" &
    pids+=($!)
    shift 2
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}

GTEST_LIB="$OUT/libgtest_main.a"
if [ ! -f "$GTEST_LIB" ] || [ -n "$(find "$GTEST_SRC" -newer "$GTEST_LIB" -print -quit)" ]; then
  echo "building GoogleTest for Windows"
  GTEST_FLAGS=("${CXXFLAGS[@]}" -I"$GTEST_SRC/include" -I"$GTEST_SRC")
  compile GTEST_FLAGS[@] \
    "$GTEST_SRC/src/gtest-all.cc" "$OUT/obj/gtest-all.o" \
    "$GTEST_SRC/src/gtest_main.cc" "$OUT/obj/gtest_main.o"
  rm -f "$GTEST_LIB"
  "$AR" rcs "$GTEST_LIB" "$OUT/obj/gtest-all.o" "$OUT/obj/gtest_main.o"
fi

echo "compiling src/net and tests/net for Windows"
# As src/net/CMakeLists.txt does for Windows: Winsock's system header on the path.
NET_FLAGS=("${CXXFLAGS[@]}" -Werror -I"$ROOT/src" -I"$ROOT/src/net/winsock" -I"$ROOT/tests" -I"$GTEST_SRC/include")
sources=(
  src/net/SocketsUtil.cpp src/net/Connection.cpp src/net/Cliente.cpp src/net/Servidor.cpp
  src/net/SocketCalls.cpp src/net/SocketPlatformWinsock.cpp
  tests/support/TempFolder.cpp tests/support/RawPeer.cpp tests/support/LocalPort.cpp
  tests/net/SocketsUtilTest.cpp tests/net/EndpointTest.cpp
)
pairs=()
objects=()
for source in "${sources[@]}"; do
  object="$OUT/obj/$(basename "${source%.cpp}").o"
  pairs+=("$ROOT/$source" "$object")
  objects+=("$object")
done
compile NET_FLAGS[@] "${pairs[@]}"

"$CXX" -static -o "$OUT/net_tests.exe" "${objects[@]}" "$GTEST_LIB" -lws2_32
echo "built $OUT/net_tests.exe"
