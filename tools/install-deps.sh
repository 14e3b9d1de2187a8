#!/usr/bin/env bash
# Installs everything Kestrova needs to build, play and test on Debian.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
pkgs=(
  build-essential cmake pkg-config
  libsfml-dev
  libgtest-dev googletest libbenchmark-dev
  xvfb xdotool imagemagick x11-utils
  fonts-dejavu-core
  python3
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  g++-mingw-w64-x86-64 wine wine64 zip unzip
  iproute2 procps psmisc
)
if ! dpkg -s "${pkgs[@]}" >/dev/null 2>&1; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${pkgs[@]}"
fi
