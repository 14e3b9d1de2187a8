#!/usr/bin/env bash
# Installs what Kestrova needs on Debian, by purpose, so a player does not
# pull in what only the tests, the hardening lanes or the Windows build need.
# Safe to run again: apt-get skips what is already there.
#
# Usage: tools/install-deps.sh [group...]     (no group: all of them)
#   play       build and play: compiler, CMake, SFML
#   test       the test suite: GoogleTest, Xvfb and the tools that drive and
#              capture the windows, the network tools of the drills
#   bench      the benchmarks
#   hardening  the sanitizer and fuzzing builds (clang)
#   windows    the Windows build and its runs under wine, and releases
#   package    building and checking the Debian package
#   lint       the code format check
#   all        every group above
set -euo pipefail

group_packages() {
  case $1 in
    play) echo build-essential cmake pkg-config libsfml-dev ;;
    test) echo libgtest-dev googletest xvfb xdotool imagemagick x11-utils fonts-dejavu-core python3 iproute2 procps psmisc ;;
    bench) echo libbenchmark-dev ;;
    hardening) echo clang-14 libclang-rt-14-dev libfuzzer-14-dev ;;
    windows) echo g++-mingw-w64-x86-64 wine wine64 zip unzip git ;;
    package) echo dpkg-dev lintian ;;
    lint) echo clang-format-14 ;;
    *) return 1 ;;
  esac
}
ALL=(play test bench hardening windows package lint)

[ $# -gt 0 ] || set -- all
# Everything builds the game, so the play group always comes along.
groups=(play)
for group in "$@"; do
  if [ "$group" = all ]; then groups+=("${ALL[@]}"); else groups+=("$group"); fi
done
pkgs=()
for group in "${groups[@]}"; do
  if ! list=$(group_packages "$group"); then
    echo "unknown group '$group'; groups: ${ALL[*]} all" >&2
    exit 2
  fi
  read -ra names <<<"$list"
  pkgs+=("${names[@]}")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if ! dpkg -s "${pkgs[@]}" >/dev/null 2>&1; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${pkgs[@]}"
fi
