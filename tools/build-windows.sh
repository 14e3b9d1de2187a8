#!/usr/bin/env bash
# Builds both programs for 64-bit Windows with Debian's mingw-w64 (posix
# thread model) from this source tree and CMake project, against a static
# SFML 2.5.1 built from source with the same compiler, and packs a folder
# ready to play plus its zip:
#
#   OUTDIR/kestrova-windows-x64/       kestrova-servidor.exe, kestrova-cliente.exe,
#                                      openal32.dll, y2k.ttf, hit.wav, PORTA.txt,
#                                      README.txt, licenses/
#   OUTDIR/kestrova-windows-x64.zip    that folder
#
# Usage: KESTROVA_SFML_SOURCE=SFML-2.5.1-source.tar.gz tools/build-windows.sh OUTDIR
#
# KESTROVA_SFML_SOURCE is an SFML 2.5.1 source archive (.tar.gz or .zip) or an
# unpacked tree that carries SFML's MinGW builds of its dependencies
# (extlibs/libs-mingw/x64, extlibs/bin/x64/openal32.dll), as SFML's own source
# download does. An archive with a SHA256SUMS file beside it is checked first.
# SFML is built once into KESTROVA_SFML_CACHE (default OUTDIR/sfml) and reused
# while its source, the compiler and the flags stay the same; point
# KESTROVA_SFML_CACHE outside the clone to share it between checkouts.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
OUT="$(cd "$1" && pwd)"
SOURCE="${KESTROVA_SFML_SOURCE:-}"
[ -n "$SOURCE" ] || { echo "KESTROVA_SFML_SOURCE must name an SFML 2.5.1 source archive or tree" >&2; exit 2; }
[ -e "$SOURCE" ] || { echo "KESTROVA_SFML_SOURCE: no such file or folder: $SOURCE" >&2; exit 2; }
SOURCE="$(cd "$(dirname "$SOURCE")" && pwd)/$(basename "$SOURCE")"
CACHE="${KESTROVA_SFML_CACHE:-$OUT/sfml}"
mkdir -p "$CACHE"
CACHE="$(cd "$CACHE" && pwd)"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
MINGW=x86_64-w64-mingw32
# Two compilers at a time unless told otherwise: the build shares its machine
# with the tests.
JOBS="${KESTROVA_JOBS:-$(( $(nproc) < 2 ? $(nproc) : 2 ))}"

for tool in $MINGW-g++-posix $MINGW-gcc-posix cmake zip sha256sum; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/install-deps.sh" >&2; exit 1; }
done

step() {
  echo "=== $1"
}

# --- SFML, cached --------------------------------------------------------------

source_identity() {
  if [ -d "$SOURCE" ]; then
    (cd "$SOURCE" && find . -type f -printf '%P %s %T@\n' | LC_ALL=C sort | sha256sum | cut -d' ' -f1)
  else
    sha256sum "$SOURCE" | cut -d' ' -f1
  fi
}

check_archive() {
  local sums
  sums="$(dirname "$SOURCE")/SHA256SUMS"
  [ -f "$SOURCE" ] && [ -f "$sums" ] || return 0
  local name want got
  name=$(basename "$SOURCE")
  want=$(awk -v n="$name" '$2 == n || $2 == "*" n { print $1 }' "$sums")
  [ -n "$want" ] || { echo "$sums does not list $name" >&2; exit 1; }
  got=$(sha256sum "$SOURCE" | cut -d' ' -f1)
  [ "$want" = "$got" ] || { echo "$name: SHA256 $got, $sums says $want" >&2; exit 1; }
  echo "$name: checksum OK"
}

# The one tree SFML is built from: the given folder, or the archive unpacked
# into the cache.
unpack_source() {
  if [ -d "$SOURCE" ]; then
    SFML_SRC="$SOURCE"
    return
  fi
  rm -rf "$CACHE/src"
  mkdir -p "$CACHE/src"
  case "$SOURCE" in
    *.zip) (cd "$CACHE/src" && unzip -q "$SOURCE") ;;
    *) tar -xf "$SOURCE" -C "$CACHE/src" ;;
  esac
  local top
  top=$(find "$CACHE/src" -mindepth 1 -maxdepth 1)
  [ "$(echo "$top" | wc -l)" = 1 ] && [ -d "$top" ] || top="$CACHE/src"
  SFML_SRC="$top"
}

check_tree() {
  local missing=()
  for f in CMakeLists.txt include/SFML/Graphics.hpp extlibs/libs-mingw/x64/libopenal32.a \
           extlibs/libs-mingw/x64/libfreetype.a extlibs/bin/x64/openal32.dll license.md; do
    [ -e "$SFML_SRC/$f" ] || missing+=("$f")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$SOURCE is not an SFML source with its MinGW x64 dependencies; missing: ${missing[*]}" >&2
    exit 1
  fi
  grep -q 'set(VERSION_MINOR 5)' "$SFML_SRC/CMakeLists.txt" && grep -q 'set(VERSION_PATCH 1)' "$SFML_SRC/CMakeLists.txt" \
    || { echo "$SOURCE is not SFML 2.5.1" >&2; exit 1; }
}

# Debian's MinGW import libraries have lower-case names (libopengl32.a), and
# so has SFML's bundled OpenAL (libopenal32.a), while SFML 2.5.1 links
# OpenGL32 and CMake looks for OpenAL32. Links with the asked-for names live
# in the cache, never in system folders.
map_library_case() {
  mkdir -p "$CACHE/casemap"
  ln -sfn "/usr/$MINGW/lib/libopengl32.a" "$CACHE/casemap/libOpenGL32.a"
  ln -sfn "$SFML_SRC/extlibs/libs-mingw/x64/libopenal32.a" "$CACHE/casemap/libOpenAL32.a"
}

# Everything that decides what SFML's build gives: a change here rebuilds it.
compile_sfml() {
  # SFML finds its bundled headers through paths of its own, outside the MinGW
  # root, so headers may come from there too; FreeType's are named outright,
  # or Linux's own in /usr/include would be taken.
  cmake -S "$SFML_SRC" -B "$CACHE/build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DSFML_USE_STATIC_STD_LIBS=OFF \
    -DSFML_BUILD_NETWORK=OFF -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOC=OFF \
    -DCMAKE_INSTALL_PREFIX="$CACHE/install" -DCMAKE_LIBRARY_PATH="$CACHE/casemap" \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH \
    -DFREETYPE_INCLUDE_DIR_freetype2="$SFML_SRC/extlibs/headers/freetype2" \
    -DFREETYPE_INCLUDE_DIR_ft2build="$SFML_SRC/extlibs/headers/freetype2" \
    -Wno-dev >"$CACHE/configure.log" 2>&1 || { cat "$CACHE/configure.log"; exit 1; }
  cmake --build "$CACHE/build" -j "$JOBS" >"$CACHE/build.log" 2>&1 || { tail -n 60 "$CACHE/build.log"; exit 1; }
  cmake --install "$CACHE/build" >"$CACHE/install.log"
}

build_sfml() {
  check_archive
  local key
  key=$( { source_identity; $MINGW-g++-posix --version | head -1; cmake --version | head -1
           cat "$TOOLCHAIN"; declare -f compile_sfml map_library_case; } | sha256sum | cut -d' ' -f1)
  if [ -f "$CACHE/install/lib/libsfml-graphics-s.a" ] && [ -f "$CACHE/source-tree" ] \
     && [ "$(cat "$CACHE/key" 2>/dev/null)" = "$key" ]; then
    echo "SFML: cached build in $CACHE"
    if [ -d "$SOURCE" ]; then SFML_SRC="$SOURCE"; else SFML_SRC=$(cat "$CACHE/source-tree"); fi
    map_library_case
    return
  fi
  local start=$SECONDS
  rm -f "$CACHE/key"
  rm -rf "$CACHE/build" "$CACHE/install"
  unpack_source
  check_tree
  map_library_case
  compile_sfml
  echo "$SFML_SRC" >"$CACHE/source-tree"
  echo "$key" >"$CACHE/key"
  echo "SFML: built in $((SECONDS - start)) s into $CACHE"
}

step "SFML 2.5.1 for Windows (static)"
# Two builds sharing one cache take turns.
exec 9>"$CACHE/.lock"
flock 9
build_sfml

# --- the game --------------------------------------------------------------------

step "Kestrova for Windows"
start=$SECONDS
# -static: the C++ and thread runtimes go inside the programs, so the folder
# needs no DLL but OpenAL's. Without a link time stamp, the same sources give
# the same programs, and so the same zip. The programs stay console programs:
# their diagnostic lines show in the window they were started from.
cmake -S "$ROOT" -B "$OUT/build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_LIBRARY_PATH="$CACHE/casemap" -DSFML_DIR="$CACHE/install/lib/cmake/SFML" \
  -DSFML_STATIC_LIBRARIES=TRUE -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="-static -s -Wl,--no-insert-timestamp -L$CACHE/casemap" >"$OUT/configure.log" \
  || { cat "$OUT/configure.log"; exit 1; }
cmake --build "$OUT/build" -j "$JOBS" --target kestrova-servidor kestrova-cliente
flock -u 9
echo "game: built in $((SECONDS - start)) s"

# --- the folder and its zip ------------------------------------------------------

step "kestrova-windows-x64"
NAME=kestrova-windows-x64
DIST="$OUT/$NAME"
rm -rf "$DIST" "$DIST.zip"
mkdir -p "$DIST/licenses"
cp "$OUT/build/kestrova-servidor.exe" "$OUT/build/kestrova-cliente.exe" "$DIST/"
cp "$SFML_SRC/extlibs/bin/x64/openal32.dll" "$DIST/"
cp "$ROOT/assets/y2k.ttf" "$ROOT/assets/hit.wav" "$DIST/"

# Windows players open these in Notepad: line ends are CRLF.
crlf() {
  sed 's/\r$//; s/$/\r/' "$1" >"$2"
}
printf '27015\r\n' >"$DIST/PORTA.txt"
crlf "$ROOT/packaging/windows/README.txt" "$DIST/README.txt"
crlf "$ROOT/assets/y2k.ttf.LICENSE" "$DIST/licenses/y2k.ttf.txt"
crlf "$SFML_SRC/license.md" "$DIST/licenses/SFML.txt"
for notice in "$ROOT"/packaging/windows/licenses/*.txt; do
  crlf "$notice" "$DIST/licenses/$(basename "$notice")"
done
# OpenAL Soft comes under the GNU Library General Public License, version 2;
# its full text ships with every Debian system.
crlf /usr/share/common-licenses/LGPL-2 "$DIST/licenses/LGPL-2.txt"

# Fixed times and order: the same build gives the same zip.
find "$DIST" -exec touch -h -d "2020-01-01 00:00:00 UTC" {} +
(cd "$OUT" && find "$NAME" -print | LC_ALL=C sort | zip -q -X -D "$NAME.zip" -@)
echo "built $DIST"
echo "built $DIST.zip ($(du -k "$DIST.zip" | cut -f1) KiB)"
