# shellcheck shell=bash
# What every script in tools/ shares, kept here once. Each script sources it
# first thing:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#
# Sourcing it turns on strict mode (set -euo pipefail), notes the folder the
# script was started from (STARTED_IN) and moves to the repository's root
# (ROOT). A relative path a user hands in, as an argument or as BUILD, is
# taken from where the script was started; a script's own defaults are under
# the root.
#
# Arguments   USAGE, the script's usage line, set by the script after this.
#             usage_error [WHY]    WHY and the usage line on stderr, status 2
#             count_args MIN MAX "$@"
#                                  -h or --help prints the script's header;
#                                  an option it does not know, or too few or
#                                  too many arguments, is a usage error
# Build       take_build DEFAULT   BUILD, the script's build folder, from the
#                                  environment or DEFAULT, made absolute. The
#                                  variable stays the script's own: the
#                                  scripts and tests it starts take theirs.
# Time        lane NAME COMMAND... runs COMMAND as a named lane and prints its
#                                  time; a lane that fails says so at exit
#             step TEXT            marks a step, with the seconds since start
# Clean-up    at_exit COMMAND      runs COMMAND when the script ends, last
#                                  registered first; EXIT_STATUS is the status
#                                  the script ends with
# Display     on_display COMMAND...
#                                  runs COMMAND on this display, or on an
#                                  Xvfb display of its own at 1600x1200x24
#                                  where there is none
#                                  (tests/support/own_display.py)
# Sanitizers  SANITIZE_FLAGS       clang's AddressSanitizer and
#                                  UndefinedBehaviorSanitizer, no recovery
#             sanitizer_env FOLDER [REPORTS]
#                                  the run-time options, the leak suppressions
#                                  and the GL driver shim (built into FOLDER);
#                                  with REPORTS, reports also go to files there
# Third party SFML_ARCHIVE, OPENAL_ARCHIVE, MINIUPNPC_ARCHIVE
#                                  the source archives' names
#             THIRD_PARTY          where a machine keeps them beside the clone
#             CACHE_HOME           where builds outlive a checkout
#             find_sfml_source     KESTROVA_SFML_SOURCE, or the copy in
#                                  THIRD_PARTY; exported; fails without either
#             openal_source, miniupnpc_source
#                                  KESTROVA_OPENAL_SOURCE (_MINIUPNPC_),
#                                  or the archive beside SFML's source, or in
#                                  THIRD_PARTY
# Version     project_version      the version in CMakeLists.txt's project()
# Packages    apt_turn             waits until no other script of ours installs
#                                  packages on this system, until exit or
#                                  apt_turn_done
#             apt_get ARGS...      apt-get through SUDO (when set) that waits
#                                  its turn for the package manager's locks
#             debconf_set LINE     debconf-set-selections of LINE, the same

set -euo pipefail
STARTED_IN=$PWD
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

# --- arguments ---------------------------------------------------------------

USAGE=$(basename "$0")

usage_error() {
  [ $# -eq 0 ] || echo "$(basename "$0"): $*" >&2
  echo "usage: $USAGE" >&2
  exit 2
}

# The comment at the top of the script, without its comment marks.
show_help() {
  sed -n '2,/^[^#]/{/^#/!q;s/^# \{0,1\}//;p}' "$0"
  exit 0
}

count_args() {
  local min=$1 max=$2 arg
  shift 2
  for arg in "$@"; do
    case $arg in
      -h | --help) show_help ;;
      -?*) usage_error "unknown option $arg" ;;
    esac
  done
  [ $# -ge "$min" ] || usage_error "too few arguments"
  [ $# -le "$max" ] || usage_error "too many arguments"
}

# A path the user gave, from where the script was started.
from_start() {
  case $1 in
    /*) realpath -m -- "$1" ;;
    *) realpath -m -- "$STARTED_IN/$1" ;;
  esac
}

# --- the build folder --------------------------------------------------------

take_build() {
  if [ -n "${BUILD:-}" ]; then
    BUILD=$(from_start "$BUILD")
  else
    case $1 in
      /*) BUILD=$1 ;;
      *) BUILD=$ROOT/$1 ;;
    esac
  fi
  export -n BUILD
}

# --- time and clean-up -------------------------------------------------------

_lanes=()
_lane_starts=()
_at_exit=()
EXIT_STATUS=0

lane() {
  local name=$1 start=$SECONDS
  shift
  _lanes+=("$name")
  _lane_starts+=("$start")
  echo "=== $name"
  "$@"
  unset '_lanes[-1]' '_lane_starts[-1]'
  echo "=== $name took $((SECONDS - start)) s"
}

step() {
  echo "--- $* ($SECONDS s)"
}

at_exit() {
  _at_exit=("$1" "${_at_exit[@]}")
}

_on_exit() {
  EXIT_STATUS=$?
  set +e
  local command i
  for command in "${_at_exit[@]}"; do eval "$command"; done
  if [ "$EXIT_STATUS" -ne 0 ]; then
    for ((i = ${#_lanes[@]} - 1; i >= 0; i--)); do
      echo "=== ${_lanes[i]} FAILED (exit $EXIT_STATUS) after $((SECONDS - _lane_starts[i])) s" >&2
    done
  fi
  exit "$EXIT_STATUS"
}
trap _on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- a display -----------------------------------------------------------------

# Not xvfb-run: its server resets whenever its last client leaves, and drops
# a client that connects meanwhile ("Failed to open X11 display").
on_display() {
  python3 "$ROOT/tests/support/own_display.py" --unless-set "$@"
}

# --- sanitizers ----------------------------------------------------------------

SANITIZE_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

sanitizer_env() {
  local folder=$1 reports=${2:-}
  local common="halt_on_error=1:abort_on_error=0:exitcode=66:print_stacktrace=1"
  # intercept_tls_get_addr=0: clang 14's runtime (Debian 12's) takes a dynamic
  # TLS block that malloc happened to place 16 bytes into a page for one with
  # the header of a glibc older than 2.25, and reads its bounds from the words
  # before it. The leak check at exit then scans from a wild address and its
  # tracer crashes ("Tracer caught signal 11", exit status 66, no finding):
  # about one program in a hundred in the broken-assets drill
  # (google/sanitizers#1322). The game keeps nothing thread-local, and the
  # libraries' static TLS is still scanned.
  local asan="$common:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
  asan+=":check_initialization_order=1:intercept_tls_get_addr=0:suppressions=$ROOT/tools/asan-suppressions.txt"
  export ASAN_OPTIONS="$asan${reports:+:log_path=$reports/asan}"
  export UBSAN_OPTIONS="$common${reports:+:log_path=$reports/ubsan}"
  export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan-suppressions.txt:print_suppressions=0"
  # Mesa's driver must stay mapped until the leak check: see the shim's comment.
  mkdir -p "$folder"
  cc -shared -fPIC -O2 -o "$folder/keep-gl-driver-loaded.so" "$ROOT/tools/keep-gl-driver-loaded.c" -ldl
  export LD_PRELOAD="$folder/keep-gl-driver-loaded.so${LD_PRELOAD:+:$LD_PRELOAD}"
}

# --- third-party sources ---------------------------------------------------------

SFML_ARCHIVE=SFML-2.5.1-mingw-x64-source.tar.gz
OPENAL_ARCHIVE=openal-soft-1.23.1.tar.gz
MINIUPNPC_ARCHIVE=miniupnpc-2.3.3.tar.gz
THIRD_PARTY=$(realpath -m "$ROOT/../shared/third_party")
CACHE_HOME=${XDG_CACHE_HOME:-$HOME/.cache}/kestrova

find_sfml_source() {
  if [ -z "${KESTROVA_SFML_SOURCE:-}" ] && [ -f "$THIRD_PARTY/$SFML_ARCHIVE" ]; then
    KESTROVA_SFML_SOURCE=$THIRD_PARTY/$SFML_ARCHIVE
  fi
  [ -n "${KESTROVA_SFML_SOURCE:-}" ] || return 1
  export KESTROVA_SFML_SOURCE
}

# The archive named ARCHIVE: the path in the variable named VARIABLE when it
# is set, else the archive beside SFML's source when there is one there, else
# the one in THIRD_PARTY. A release made from a fresh clone elsewhere finds
# them all where it found SFML's.
third_party_source() {
  local variable=$1 archive=$2 beside
  if [ -n "${!variable:-}" ]; then
    echo "${!variable}"
    return
  fi
  beside=$(dirname "${KESTROVA_SFML_SOURCE:-.}")/$archive
  if [ -n "${KESTROVA_SFML_SOURCE:-}" ] && [ -f "$beside" ]; then
    echo "$beside"
  else
    echo "$THIRD_PARTY/$archive"
  fi
}

openal_source() { third_party_source KESTROVA_OPENAL_SOURCE "$OPENAL_ARCHIVE"; }
miniupnpc_source() { third_party_source KESTROVA_MINIUPNPC_SOURCE "$MINIUPNPC_ARCHIVE"; }

# --- the package manager ---------------------------------------------------------

# Another apt-get may run beside ours (CI's dependencies lane beside its
# chroots' preparation, a player's software updater), and fails at once on a
# lock it cannot take. apt waits for dpkg's lock itself when told
# (DPkg::Lock::Timeout); the package lists' lock, which `apt-get update`
# takes, and debconf's, which a package being configured holds, it cannot
# wait for: a run that failed on one of them is tried again each second.
# Both for up to KESTROVA_APT_LOCK_WAIT seconds (default 1800, half an hour).
_apt_lock_wait() { echo "${KESTROVA_APT_LOCK_WAIT:-1800}"; }

_again_while_locked() {
  local start=$SECONDS errors status
  errors=$(mktemp)
  while :; do
    status=0
    { "$@" 2>&1 1>&3 | tee "$errors" >&2; } 3>&1 || status=$?
    if [ $status -eq 0 ] || ! grep -Eq "Could not get lock|is locked by another process" "$errors" ||
      [ $((SECONDS - start)) -ge "$(_apt_lock_wait)" ]; then
      break
    fi
    sleep 1
  done
  rm -f "$errors"
  return $status
}

# Our own installs go one at a time on a system (CI's dependencies lane and its
# chroots' preparation start together): apt's tools that only read, such as
# apt-cache, take no lock, and one that rebuilds the package cache while
# another apt-get updates the lists may find it corrupted. A chroot is a
# system of its own. The turn is held until the script ends or gives it back
# (apt_turn_done); the programs it starts meanwhile hold it too.
apt_turn() {
  local lock=/run/lock/kestrova-apt.lock
  mkdir -p /run/lock 2>/dev/null || true
  { exec 8>>"$lock"; } 2>/dev/null || return 0
  if ! flock -n 8; then
    echo "waiting for another install of Kestrova's packages on this system to end"
    flock -w "$(_apt_lock_wait)" 8 || { echo "it held its turn for $(_apt_lock_wait) s; giving up" >&2; return 1; }
  fi
}

apt_turn_done() {
  exec 8>&-
}

apt_get() {
  _again_while_locked ${SUDO:-} apt-get -o DPkg::Lock::Timeout="$(_apt_lock_wait)" "$@"
}

debconf_set() {
  local file status=0
  file=$(mktemp)
  echo "$1" >"$file"
  _again_while_locked ${SUDO:-} debconf-set-selections "$file" || status=$?
  rm -f "$file"
  return $status
}

# --- the version -----------------------------------------------------------------

project_version() {
  local version
  version=$(sed -n 's/^project(Kestrova VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
  [ -n "$version" ] || { echo "no project(Kestrova VERSION ...) in CMakeLists.txt" >&2; return 1; }
  echo "$version"
}
