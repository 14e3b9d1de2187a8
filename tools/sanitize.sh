#!/usr/bin/env bash
# Builds Kestrova with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
# into build-asan/ and runs the whole test suite there: unit, end-to-end and
# fault drills. Any sanitizer report fails the run, whether it came from a test
# binary or from one of the game programs that a test started.
#
# Usage: tools/sanitize.sh [extra ctest arguments...]
#   e.g. tools/sanitize.sh -L drill
# Environment: BUILD (default build-asan), CXX (default clang++, the clang of
# this release, whose runtimes tools/install-deps.sh installs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test hardening
ROOT=$PWD
BUILD=${BUILD:-build-asan}
CXX=${CXX:-clang++}

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DKESTROVA_TESTS=ON -DKESTROVA_BENCH=OFF ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$(nproc)"

# Reports go to files named after the process id as well as failing the
# process: a game program stopped by a test's clean-up never gets to return its
# exit status, yet whatever it reported before is still found here.
REPORTS="$ROOT/$BUILD/sanitizer-reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
export KESTROVA_SANITIZER_REPORTS="$REPORTS"
common="halt_on_error=1:abort_on_error=0:exitcode=66:print_stacktrace=1"
export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:log_path=$REPORTS/asan"
export UBSAN_OPTIONS="$common:log_path=$REPORTS/ubsan"
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan-suppressions.txt:print_suppressions=0"
# Mesa's driver must stay mapped until the leak check: see the shim's comment.
keep="$ROOT/$BUILD/keep-gl-driver-loaded.so"
cc -shared -fPIC -O2 -o "$keep" tools/keep-gl-driver-loaded.c -ldl
export LD_PRELOAD="$keep${LD_PRELOAD:+:$LD_PRELOAD}"

# The cross-compile check and the Windows build under wine are mingw's: nothing
# to sanitize there.
run=(ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" -LE "cross|windows" "$@")
status=0
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1600x1200x24" "${run[@]}" || status=$?
else
  "${run[@]}" || status=$?
fi

if compgen -G "$REPORTS/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  for report in "$REPORTS"/*; do
    echo "==== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
