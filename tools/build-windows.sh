#!/usr/bin/env bash
# Builds both programs for 64-bit Windows with Debian's mingw-w64 (posix
# thread model) from this source tree and CMake project, against OpenAL Soft
# and a static SFML 2.5.1, both built from source with the same compiler, and
# packs a folder ready to play plus its zip:
#
#   OUTDIR/kestrova-windows-x64/       kestrova-servidor.exe, kestrova-cliente.exe,
#                                      openal32.dll, y2k.ttf, hit.wav, PORTA.txt,
#                                      README.txt, "Hospedar pela internet.cmd"
#                                      (the server with --internet), licenses/
#   OUTDIR/kestrova-windows-x64.zip    that folder
#   OUTDIR/openal-soft-1.23.1.tar.gz   the source openal32.dll was built from,
#                                      byte for byte, published beside the zip
#
# Usage: tools/build-windows.sh OUTDIR
#
# Environment:
# KESTROVA_SFML_SOURCE is an SFML 2.5.1 source archive (.tar.gz or .zip) or an
# unpacked tree that carries SFML's MinGW builds of its dependencies
# (extlibs/libs-mingw/x64), as SFML's own source download does; by default
# SFML-2.5.1-mingw-x64-source.tar.gz in ../shared/third_party beside this
# clone, when it is there.
# KESTROVA_OPENAL_SOURCE is OpenAL Soft 1.23.1's source archive (.tar.gz); by
# default openal-soft-1.23.1.tar.gz beside SFML's source, or else in
# ../shared/third_party beside this clone. An archive with a SHA256SUMS file
# beside it is checked first.
# OpenAL Soft is built once into KESTROVA_OPENAL_CACHE (default: openal/ in
# SFML's cache) and SFML once into KESTROVA_SFML_CACHE (default OUTDIR/sfml);
# each is reused while its source, the compiler and the flags stay the same
# (SFML is rebuilt when OpenAL is). Point KESTROVA_SFML_CACHE outside the
# clone to share both between checkouts. The port mapping's library,
# miniupnpc (tools/build-windows-mapping.sh, from the archive it names), is
# built once into KESTROVA_MAPPING_CACHE (default: miniupnpc/ in SFML's cache)
# and linked statically.
# BUILD is the game's build folder (default OUTDIR/build); KESTROVA_JOBS the
# compilers run at once (default 2).
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/build-windows.sh OUTDIR"
count_args 1 1 "$@"
OUT=$(from_start "$1")
mkdir -p "$OUT"
take_build "$OUT/build"
find_sfml_source || { echo "KESTROVA_SFML_SOURCE must name an SFML 2.5.1 source archive or tree" >&2; exit 2; }
SOURCE=$(from_start "$KESTROVA_SFML_SOURCE")
[ -e "$SOURCE" ] || { echo "KESTROVA_SFML_SOURCE: no such file or folder: $KESTROVA_SFML_SOURCE" >&2; exit 2; }
KESTROVA_SFML_SOURCE=$SOURCE
CACHE=$(from_start "${KESTROVA_SFML_CACHE:-$OUT/sfml}")
mkdir -p "$CACHE"
OPENAL_SOURCE=$(from_start "$(openal_source)")
OPENAL_CACHE=$(from_start "${KESTROVA_OPENAL_CACHE:-$CACHE/openal}")
mkdir -p "$OPENAL_CACHE"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
MINGW=x86_64-w64-mingw32
# Two compilers at a time unless told otherwise: the build shares its machine
# with the tests.
JOBS="${KESTROVA_JOBS:-$(( $(nproc) < 2 ? $(nproc) : 2 ))}"

for tool in $MINGW-g++-posix $MINGW-gcc-posix $MINGW-windres $MINGW-objdump cmake zip sha256sum; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/install-deps.sh" >&2; exit 1; }
done

# --- SFML, cached --------------------------------------------------------------

source_identity() {
  if [ -d "$SOURCE" ]; then
    (cd "$SOURCE" && find . -type f -printf '%P %s %T@\n' | LC_ALL=C sort | sha256sum | cut -d' ' -f1)
  else
    sha256sum "$SOURCE" | cut -d' ' -f1
  fi
}

# check_archive PATH: an archive with a SHA256SUMS beside it must match it.
check_archive() {
  local archive=$1 sums
  sums="$(dirname "$archive")/SHA256SUMS"
  [ -f "$archive" ] && [ -f "$sums" ] || return 0
  local name want got
  name=$(basename "$archive")
  want=$(awk -v n="$name" '$2 == n || $2 == "*" n { print $1 }' "$sums")
  [ -n "$want" ] || { echo "$sums does not list $name" >&2; exit 1; }
  got=$(sha256sum "$archive" | cut -d' ' -f1)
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
  for f in CMakeLists.txt include/SFML/Graphics.hpp extlibs/libs-mingw/x64/libfreetype.a \
           extlibs/libs-mingw/x64/libvorbis.a extlibs/libs-mingw/x64/libFLAC.a license.md; do
    [ -e "$SFML_SRC/$f" ] || missing+=("$f")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "$SOURCE is not an SFML source with its MinGW x64 dependencies; missing: ${missing[*]}" >&2
    exit 1
  fi
  grep -q 'set(VERSION_MINOR 5)' "$SFML_SRC/CMakeLists.txt" && grep -q 'set(VERSION_PATCH 1)' "$SFML_SRC/CMakeLists.txt" \
    || { echo "$SOURCE is not SFML 2.5.1" >&2; exit 1; }
}

# Debian's MinGW import libraries have lower-case names (libopengl32.a), while
# SFML 2.5.1 links OpenGL32; and the game, linked statically against SFML,
# looks for OpenAL32, which must be our OpenAL Soft's import library, never
# SFML's bundled one. Links with the asked-for names live in the cache, never
# in system folders.
map_library_case() {
  mkdir -p "$CACHE/casemap"
  ln -sfn "/usr/$MINGW/lib/libopengl32.a" "$CACHE/casemap/libOpenGL32.a"
  ln -sfn "$OPENAL_CACHE/install/lib/libOpenAL32.dll.a" "$CACHE/casemap/libOpenAL32.a"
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
    -DOPENAL_INCLUDE_DIR="$OPENAL_CACHE/install/include/AL" \
    -DOPENAL_LIBRARY="$OPENAL_CACHE/install/lib/libOpenAL32.dll.a" \
    -Wno-dev >"$CACHE/configure.log" 2>&1 || { cat "$CACHE/configure.log"; exit 1; }
  cmake --build "$CACHE/build" -j "$JOBS" >"$CACHE/build.log" 2>&1 || { tail -n 60 "$CACHE/build.log"; exit 1; }
  cmake --install "$CACHE/build" >"$CACHE/install.log"
}

# SFML is built against OpenAL Soft's headers and import library: a new
# OpenAL build is a new SFML build.
sfml_key() {
  { source_identity; $MINGW-g++-posix --version | head -1; cmake --version | head -1
    cat "$TOOLCHAIN"; declare -f compile_sfml map_library_case; echo "$OPENAL_KEY"; } | sha256sum | cut -d' ' -f1
}

sfml_cached() {
  [ -f "$CACHE/install/lib/libsfml-graphics-s.a" ] && [ -f "$CACHE/source-tree" ] \
    && [ "$(cat "$CACHE/key" 2>/dev/null)" = "$SFML_KEY" ]
}

# Before anything is built: the SFML tree to build from, unpacked and checked
# (or the cached build's).
prepare_sfml_source() {
  if sfml_cached; then
    if [ -d "$SOURCE" ]; then SFML_SRC="$SOURCE"; else SFML_SRC=$(cat "$CACHE/source-tree"); fi
    return
  fi
  rm -f "$CACHE/key"
  rm -rf "$CACHE/build" "$CACHE/install"
  unpack_source
  check_tree
}

build_sfml() {
  map_library_case
  # SFML installs the MinGW libraries it bundles beside its own, and the
  # programs find OpenAL's import library there by name: that one must be
  # ours, never the one SFML ships for its prebuilt DLL.
  [ ! -d "$CACHE/install/lib" ] \
    || ln -sfn "$OPENAL_CACHE/install/lib/libOpenAL32.dll.a" "$CACHE/install/lib/libopenal32.a"
  if sfml_cached; then
    echo "SFML: cached build in $CACHE"
    return
  fi
  local start=$SECONDS
  compile_sfml
  ln -sfn "$OPENAL_CACHE/install/lib/libOpenAL32.dll.a" "$CACHE/install/lib/libopenal32.a"
  echo "$SFML_SRC" >"$CACHE/source-tree"
  echo "$SFML_KEY" >"$CACHE/key"
  echo "SFML: built in $((SECONDS - start)) s into $CACHE"
}

# --- OpenAL Soft, cached --------------------------------------------------------

# Everything that decides what OpenAL Soft's build gives: a change here
# rebuilds it, and SFML after it. Its DLL needs nothing but Windows' own DLLs:
# libgcc, libstdc++ and winpthreads are linked into it (the project's own
# ALSOFT_STATIC_* switches). No link time stamp and no version taken from a
# git checkout around the source: the same source gives the same DLL.
compile_openal() {
  cmake -S "$OPENAL_CACHE/src/openal-soft-1.23.1" -B "$OPENAL_CACHE/build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$OPENAL_CACHE/install" \
    -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF -DALSOFT_UPDATE_BUILD_VERSION=OFF \
    -DALSOFT_BUILD_IMPORT_LIB=OFF -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF \
    -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF \
    -DALSOFT_STATIC_LIBGCC=ON -DALSOFT_STATIC_STDCXX=ON -DALSOFT_STATIC_WINPTHREAD=ON \
    -DALSOFT_BACKEND_JACK=OFF -DALSOFT_BACKEND_PORTAUDIO=OFF -DALSOFT_BACKEND_SDL2=OFF \
    -DALSOFT_BACKEND_PIPEWIRE=OFF -DALSOFT_BACKEND_PULSEAUDIO=OFF \
    -DCMAKE_SHARED_LINKER_FLAGS="-s -Wl,--no-insert-timestamp" \
    -Wno-dev >"$OPENAL_CACHE/configure.log" 2>&1 || { cat "$OPENAL_CACHE/configure.log"; exit 1; }
  cmake --build "$OPENAL_CACHE/build" -j "$JOBS" >"$OPENAL_CACHE/build.log" 2>&1 \
    || { tail -n 60 "$OPENAL_CACHE/build.log"; exit 1; }
  cmake --install "$OPENAL_CACHE/build" >"$OPENAL_CACHE/install.log"
}

# The DLLs a PE file imports, one a line, in lower case.
imported_dlls() {
  $MINGW-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u
}

check_openal_source() {
  [ -f "$OPENAL_SOURCE" ] \
    || { echo "no OpenAL Soft 1.23.1 source archive at $OPENAL_SOURCE: set KESTROVA_OPENAL_SOURCE" >&2; exit 2; }
  OPENAL_SOURCE="$(cd "$(dirname "$OPENAL_SOURCE")" && pwd)/$(basename "$OPENAL_SOURCE")"
  check_archive "$OPENAL_SOURCE"
  tar -tzf "$OPENAL_SOURCE" openal-soft-1.23.1/CMakeLists.txt openal-soft-1.23.1/COPYING >/dev/null 2>&1 \
    || { echo "$OPENAL_SOURCE is not OpenAL Soft 1.23.1's source archive" >&2; exit 1; }
}

openal_key() {
  { sha256sum "$OPENAL_SOURCE" | cut -d' ' -f1; $MINGW-g++-posix --version | head -1
    cmake --version | head -1; cat "$TOOLCHAIN"; declare -f compile_openal; } | sha256sum | cut -d' ' -f1
}

build_openal() {
  local key=$OPENAL_KEY
  if [ -f "$OPENAL_CACHE/install/bin/OpenAL32.dll" ] && [ "$(cat "$OPENAL_CACHE/key" 2>/dev/null)" = "$key" ]; then
    echo "OpenAL Soft: cached build in $OPENAL_CACHE"
    return
  fi
  local start=$SECONDS
  rm -f "$OPENAL_CACHE/key"
  rm -rf "$OPENAL_CACHE/src" "$OPENAL_CACHE/build" "$OPENAL_CACHE/install"
  mkdir -p "$OPENAL_CACHE/src"
  tar -xzf "$OPENAL_SOURCE" -C "$OPENAL_CACHE/src"
  compile_openal
  local foreign
  foreign=$(imported_dlls "$OPENAL_CACHE/install/bin/OpenAL32.dll" | grep -E '^lib|^(mingwm10|msvcp|vcruntime)' || true)
  [ -z "$foreign" ] || { echo "OpenAL32.dll imports runtime DLLs it must carry inside: $foreign" >&2; exit 1; }
  echo "$key" >"$OPENAL_CACHE/key"
  echo "OpenAL Soft: built in $((SECONDS - start)) s into $OPENAL_CACHE"
}

# Every source is checked before anything is built. Two builds sharing a
# cache take turns.
check_archive "$SOURCE"
if [ -d "$SOURCE" ]; then
  SFML_SRC="$SOURCE"
  check_tree
fi
exec 9>"$CACHE/.lock"
flock 9
check_openal_source
for archive in "$(miniupnpc_source)"; do
  [ -f "$(from_start "$archive")" ] || { echo "no source archive at $archive: see tools/build-windows-mapping.sh" >&2; exit 2; }
done
OPENAL_KEY=$(openal_key)
SFML_KEY=$(sfml_key)
prepare_sfml_source

step "OpenAL Soft 1.23.1 for Windows (openal32.dll)"
exec 8>"$OPENAL_CACHE/.lock"
flock 8
build_openal
flock -u 8

step "SFML 2.5.1 for Windows (static)"
build_sfml

step "miniupnpc 2.3.3 for Windows (static)"
MAPPING_PREFIX=$(bash "$ROOT/tools/build-windows-mapping.sh" "${KESTROVA_MAPPING_CACHE:-$CACHE/miniupnpc}" | tail -n 1)

# --- the game --------------------------------------------------------------------

step "Kestrova for Windows"
start=$SECONDS
# -static: the C++ and thread runtimes go inside the programs, so the folder
# needs no DLL but OpenAL's. Without a link time stamp, the same sources give
# the same programs, and so the same zip. The programs stay console programs:
# their diagnostic lines show in the window they were started from.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_LIBRARY_PATH="$CACHE/casemap" -DSFML_DIR="$CACHE/install/lib/cmake/SFML" \
  -DSFML_STATIC_LIBRARIES=TRUE -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF -DKESTROVA_MAPPING_PREFIX="$MAPPING_PREFIX" \
  -DCMAKE_EXE_LINKER_FLAGS="-static -s -Wl,--no-insert-timestamp -L$CACHE/casemap" >"$OUT/configure.log" \
  || { cat "$OUT/configure.log"; exit 1; }
openal_lib=$(sed -n 's/^OpenAL_LIB:FILEPATH=//p' "$BUILD/CMakeCache.txt")
[ "$(realpath "$openal_lib")" = "$(realpath "$OPENAL_CACHE/install/lib/libOpenAL32.dll.a")" ] \
  || { echo "the programs would link OpenAL from $openal_lib, not from our build" >&2; exit 1; }
cmake --build "$BUILD" -j "$JOBS" --target kestrova-servidor kestrova-cliente
flock -u 9
echo "game: built in $((SECONDS - start)) s"

# --- the folder and its zip ------------------------------------------------------

step "kestrova-windows-x64"
NAME=kestrova-windows-x64
DIST="$OUT/$NAME"
rm -rf "$DIST" "$DIST.zip"
mkdir -p "$DIST/licenses"
cp "$BUILD/kestrova-servidor.exe" "$BUILD/kestrova-cliente.exe" "$DIST/"
cp "$OPENAL_CACHE/install/bin/OpenAL32.dll" "$DIST/openal32.dll"
cp "$ROOT/assets/y2k.ttf" "$ROOT/assets/hit.wav" "$DIST/"

# Windows players open these in Notepad: line ends are CRLF.
crlf() {
  sed 's/\r$//; s/$/\r/' "$1" >"$2"
}
printf '27015\r\n' >"$DIST/PORTA.txt"
crlf "$ROOT/packaging/windows/README.txt" "$DIST/README.txt"
crlf "$ROOT/packaging/windows/Hospedar pela internet.cmd" "$DIST/Hospedar pela internet.cmd"
crlf "$ROOT/assets/y2k.ttf.LICENSE" "$DIST/licenses/y2k.ttf.txt"
crlf "$SFML_SRC/license.md" "$DIST/licenses/SFML.txt"
crlf "$MAPPING_PREFIX/licenses/miniupnpc-LICENSE.txt" "$DIST/licenses/miniupnpc.txt"
for notice in "$ROOT"/packaging/windows/licenses/*.txt; do
  crlf "$notice" "$DIST/licenses/$(basename "$notice")"
done
crlf "$ROOT/LICENSE" "$DIST/licenses/Kestrova.txt"
# OpenAL Soft's licence as its source carries it; the source itself goes
# beside the zip, byte for byte the archive the DLL was built from.
tar -xzOf "$OPENAL_SOURCE" openal-soft-1.23.1/COPYING >"$OUT/openal-COPYING"
crlf "$OUT/openal-COPYING" "$DIST/licenses/OpenAL-Soft-COPYING.txt"
rm "$OUT/openal-COPYING"
cp "$OPENAL_SOURCE" "$OUT/$OPENAL_ARCHIVE"

# Fixed times and order: the same build gives the same zip.
find "$DIST" -exec touch -h -d "2020-01-01 00:00:00 UTC" {} +
(cd "$OUT" && find "$NAME" -print | LC_ALL=C sort | zip -q -X -D "$NAME.zip" -@)
echo "built $DIST"
echo "built $DIST.zip ($(du -k "$DIST.zip" | cut -f1) KiB)"
echo "OpenAL Soft's source beside it: $OUT/$OPENAL_ARCHIVE"
