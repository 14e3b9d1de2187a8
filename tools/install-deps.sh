#!/usr/bin/env bash
# Installs what Kestrova needs on Debian, by purpose, so a player does not
# pull in what only the tests, the hardening lanes or the Windows build need.
# Safe to run again: apt-get skips what is already there.
#
# Usage: tools/install-deps.sh [group...]     (no group: all of them)
#   play       build and play: compiler, CMake, SFML, and miniupnpc for
#              opening the port on the home router (PCP and NAT-PMP are the
#              game's own)
#   test       the test suite: GoogleTest, Xvfb and the tools that drive and
#              capture the windows and read the clipboard (xclip), a window
#              manager (openbox, wmctrl) and
#              Xlib for the desktop tests' own X client, the network tools of
#              the drills, and the internet lab's home router (miniupnpd with
#              its nftables backend, which never starts as this machine's own
#              service) and its clients upnpc and natpmpc
#   bench      the benchmarks
#   hardening  the sanitizer and fuzzing builds (clang)
#   windows    the Windows build and its runs under wine, its installer (NSIS),
#              and releases
#   package    building and checking the Debian package, and opening a
#              kestrova:// link with it as a desktop does (xdg-open, and the
#              MIME cache that desktop-file-utils keeps)
#   lint       the code format check
#   all        every group above
#
# Each release names some tools its own way, so those names are read from the
# release that runs this, never written down for one: clang, its sanitizer and
# fuzzer runtimes and clang-format come in that release's LLVM version (the
# one its `clang` package stands for), and wine in the packages it has.
# Environment: none; runs apt-get through sudo when not root, and waits while
# another apt-get or a software updater holds the package manager's lock.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/install-deps.sh [play|test|bench|hardening|windows|package|lint|all...]"
count_args 0 8 "$@"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
updated=
apt_update() {
  [ -n "$updated" ] || apt_get update -qq
  updated=1
}

# The LLVM version this release's `clang` package stands for, e.g. 14 on
# Debian 12 and 19 on Debian 13; from the installed package when there is one.
llvm_version() {
  local depends
  depends=$(dpkg-query -W -f '${Depends}' clang 2>/dev/null || true)
  if [ -z "$depends" ]; then
    depends=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: //p' || true)
  fi
  echo "$depends" | grep -o 'clang-[0-9][0-9]*' | head -n 1 | cut -d- -f2
}

llvm_packages() {
  local n
  n=$(llvm_version)
  [ -n "$n" ] || { echo "install-deps: this release's clang package names no clang-N" >&2; return 3; }
  echo "$@" | sed "s/@N@/$n/g"
}

# wine runs both kinds of Windows programs; where this release has the 64-bit
# loader as a package of its own (wine64), that one too.
wine_packages() {
  local candidate
  candidate=$(apt-cache policy wine64 2>/dev/null | sed -n 's/^ *Candidate: //p')
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then echo wine wine64; else echo wine; fi
}

group_packages() {
  case $1 in
    play) echo build-essential cmake pkg-config libsfml-dev libminiupnpc-dev ;;
    test) echo libgtest-dev googletest xvfb xauth xdotool xclip imagemagick x11-utils fonts-dejavu-core python3 iproute2 nftables procps psmisc openbox wmctrl libx11-dev \
      miniupnpd miniupnpd-nftables miniupnpc natpmpc ;;
    bench) echo libbenchmark-dev ;;
    hardening) llvm_packages clang clang-@N@ libclang-rt-@N@-dev libfuzzer-@N@-dev llvm-@N@ ;;
    windows) echo g++-mingw-w64-x86-64 zip unzip git nsis "$(wine_packages)" ;;
    package) echo dpkg-dev lintian appstream xdg-utils desktop-file-utils ;;
    lint) llvm_packages clang-format clang-format-@N@ ;;
    *) return 2 ;;
  esac
}
ALL=(play test bench hardening windows package lint)

[ $# -gt 0 ] || set -- all
# Everything builds the game, so the play group always comes along.
groups=(play)
for group in "$@"; do
  if [ "$group" = all ]; then groups+=("${ALL[@]}"); else groups+=("$group"); fi
done
apt_turn
pkgs=()
# The names above are read from apt's lists: a fresh machine has none yet.
compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null || apt_update
for group in "${groups[@]}"; do
  status=0
  list=$(group_packages "$group") || status=$?
  if [ $status -eq 2 ]; then
    usage_error "unknown group '$group'"
  elif [ $status -ne 0 ]; then
    exit 1
  fi
  read -ra names <<<"$list"
  pkgs+=("${names[@]}")
done

if ! dpkg -s "${pkgs[@]}" >/dev/null 2>&1; then
  apt_update
  # The lab's router runs only inside the tests' network namespaces: its
  # package must not start it on this machine's own network.
  debconf_set "miniupnpd miniupnpd/start_daemon boolean false"
  DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${pkgs[@]}"
fi
