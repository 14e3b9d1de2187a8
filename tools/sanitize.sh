#!/usr/bin/env bash
# Builds Kestrova with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
# and runs the test suite there: unit, display, end-to-end, the desktop's
# shapes and focus, and the fault drills. Any sanitizer report fails the run,
# whether it came from a test binary or from one of the game programs that a
# test started. The tests that time the programs (label "timing": the
# desktop's answers and closes within a second, the connect limit, the
# slow-network games) are left out: the instrumented programs run several
# times slower, so their bounds prove nothing here; the host's test lane runs
# them.
#
# Usage: tools/sanitize.sh [extra ctest arguments...]
#   e.g. tools/sanitize.sh -L drill
# Environment: BUILD, the build folder (default build-asan); CXX (default
# clang++, the clang of this release, whose runtimes tools/install-deps.sh
# installs); CMAKE_ARGS, more arguments for cmake.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/sanitize.sh [extra ctest arguments...]"
case ${1:-} in -h | --help) show_help ;; esac
take_build build-asan
bash tools/install-deps.sh test hardening

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
  -DCMAKE_CXX_FLAGS="$SANITIZE_FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE_FLAGS" \
  -DKESTROVA_TESTS=ON -DKESTROVA_BENCH=OFF ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$(nproc)"

# Reports go to files named after the process id as well as failing the
# process: a game program stopped by a test's clean-up never gets to return its
# exit status, yet whatever it reported before is still found here.
REPORTS=$BUILD/sanitizer-reports
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
export KESTROVA_SANITIZER_REPORTS="$REPORTS"
sanitizer_env "$BUILD" "$REPORTS"

# The cross-compile check and the Windows build under wine are mingw's: nothing
# to sanitize there.
status=0
on_display ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" -LE "^(cross|windows|timing)$" "$@" ||
  status=$?

# ThreadSanitizer, in a build folder of its own (it cannot share a program
# with AddressSanitizer): everything that runs work on a Worker (src/net):
# the port mapping's units, whose UPnP machine runs its router's calls there,
# the network units (the name lookup's), the connection flows (the opening's
# waits beside the lookup), then the internet lab's tests with the programs
# built so. Any report fails the run. Its folder is TSAN_BUILD,
# by default BUILD-tsan; reports from the system libraries the window and the
# sound run on are left out (tools/tsan-suppressions.txt).
TSAN_BUILD=${TSAN_BUILD:-$BUILD-tsan}
cmake -S . -B "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DKESTROVA_TESTS=ON -DKESTROVA_BENCH=OFF ${CMAKE_ARGS:-}
cmake --build "$TSAN_BUILD" -j "$(nproc)" --target mapping_tests net_tests flow_tests kestrova-servidor \
  kestrova-cliente kestrova-desktop-probe
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:log_path=$REPORTS/tsan:suppressions=$ROOT/tools/tsan-suppressions.txt"
"$TSAN_BUILD/tests/net/mapping/mapping_tests" || status=$?
# The network units that start threads: the Worker, the name lookup, and
# the endpoints' connects, which look names up on it (the rest are
# single-threaded socket and parsing units: the ASan lane has them).
"$TSAN_BUILD/tests/net/net_tests" --gtest_filter='Worker*:NameLookup*:*Endpoint*' || status=$?
on_display ctest --test-dir "$TSAN_BUILD" --output-on-failure -R "^Flows/ConnectionFlowTest" || status=$?
on_display ctest --test-dir "$TSAN_BUILD" --output-on-failure --no-tests=ignore -L internet -LE windows || status=$?
unset TSAN_OPTIONS

if compgen -G "$REPORTS/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  for report in "$REPORTS"/*; do
    echo "==== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
