#!/usr/bin/env bash
# Builds the port mapping's library for 64-bit Windows with Debian's
# mingw-w64 (posix thread model), as a static library, from its source
# archive: miniupnpc 2.3.3 (UPnP IGD). PCP and NAT-PMP are the game's own.
# The result is a folder the game's Windows builds take as
# KESTROVA_MAPPING_PREFIX:
#
#   PREFIX/include/miniupnpc/   miniupnpc's headers
#   PREFIX/lib/                 libminiupnpc.a
#   PREFIX/licenses/            miniupnpc-LICENSE.txt
#
# It is built once and reused while the archives, the compiler and the build
# steps stay the same; its path is the last line printed.
#
# Usage: tools/build-windows-mapping.sh [PREFIX]
#   PREFIX defaults to windows-miniupnpc/ in the cache (~/.cache/kestrova).
# Environment: KESTROVA_MINIUPNPC_SOURCE, the archive (default: beside SFML's source when KESTROVA_SFML_SOURCE names it
# and it is there, else in ../shared/third_party beside this clone; an
# archive with a SHA256SUMS beside it is checked first); KESTROVA_JOBS, the compilers
# run at once (default 2).
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/build-windows-mapping.sh [PREFIX]"
count_args 0 1 "$@"
PREFIX=$(from_start "${1:-$CACHE_HOME/windows-miniupnpc}")
MINIUPNPC_SOURCE=$(from_start "$(miniupnpc_source)")
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
MINGW=x86_64-w64-mingw32
JOBS="${KESTROVA_JOBS:-$(( $(nproc) < 2 ? $(nproc) : 2 ))}"

for tool in $MINGW-gcc-posix cmake sha256sum; do
  command -v "$tool" >/dev/null || { echo "missing $tool: bash tools/install-deps.sh windows" >&2; exit 1; }
done
for archive in "$MINIUPNPC_SOURCE"; do
  [ -f "$archive" ] || { echo "no source archive at $archive (see KESTROVA_MINIUPNPC_SOURCE)" >&2; exit 2; }
  sums="$(dirname "$archive")/SHA256SUMS"
  if [ -f "$sums" ]; then
    want=$(awk -v n="$(basename "$archive")" '$2 == n || $2 == "*" n { print $1 }' "$sums")
    got=$(sha256sum "$archive" | cut -d' ' -f1)
    [ "$want" = "$got" ] || { echo "$(basename "$archive"): SHA256 $got, $sums says ${want:-nothing}" >&2; exit 1; }
  fi
done

# Everything that decides what the build gives: a change here rebuilds it.
# Each step says when it fails (a function run as a condition ignores set -e).
# The static library only, without its tools.
compile() {
  local work=$1
  tar -xzf "$MINIUPNPC_SOURCE" -C "$work" || return 1
  cmake -S "$work/miniupnpc-2.3.3" -B "$work/miniupnpc-build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DUPNPC_BUILD_STATIC=ON \
    -DUPNPC_BUILD_SHARED=OFF -DUPNPC_BUILD_TESTS=OFF -DUPNPC_BUILD_SAMPLE=OFF -Wno-dev >"$work/miniupnpc.log" 2>&1 || return 1
  cmake --build "$work/miniupnpc-build" -j "$JOBS" >>"$work/miniupnpc.log" 2>&1 || return 1
  cmake --install "$work/miniupnpc-build" >>"$work/miniupnpc.log" 2>&1 || return 1
  cp "$work/miniupnpc-2.3.3/LICENSE" "$PREFIX/licenses/miniupnpc-LICENSE.txt" || return 1
}

key=$({ sha256sum "$MINIUPNPC_SOURCE" | cut -d' ' -f1; $MINGW-gcc-posix --version | head -1
        cmake --version | head -1; cat "$TOOLCHAIN"; declare -f compile; } | sha256sum | cut -d' ' -f1)
mkdir -p "$PREFIX"
# Two builds sharing the folder take turns.
exec 9>"$PREFIX/.lock"
flock 9
if [ -f "$PREFIX/lib/libminiupnpc.a" ] && [ "$(cat "$PREFIX/key" 2>/dev/null)" = "$key" ]; then
  echo "miniupnpc for Windows: cached build" >&2
else
  start=$SECONDS
  rm -rf "$PREFIX/include" "$PREFIX/lib" "$PREFIX/licenses" "$PREFIX/bin" "$PREFIX/share" "$PREFIX/key"
  mkdir -p "$PREFIX/include" "$PREFIX/lib" "$PREFIX/licenses"
  work=$(mktemp -d)
  at_exit "rm -rf '$work'"
  if ! compile "$work"; then
    tail -n 40 "$work"/*.log >&2
    echo "building miniupnpc for Windows failed" >&2
    exit 1
  fi
  echo "$key" >"$PREFIX/key"
  echo "miniupnpc for Windows: built in $((SECONDS - start)) s" >&2
fi
echo "$PREFIX"
