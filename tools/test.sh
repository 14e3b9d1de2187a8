#!/usr/bin/env bash
# Installs everything Kestrova's tests and CI lanes need, builds the game with
# its tests and benchmarks and runs the whole test suite.
# The end-to-end tests start their own Xvfb displays; the rest of the suite
# runs under xvfb-run when this machine has no display of its own.
#
# Usage: tools/test.sh [--no-skips]
#   --no-skips  fail when a test skipped that this machine should run: every
#               Linux test, and the Windows ones where the SFML source and wine
#               are at hand (tools/check-skips.py). CI's host lane uses it.
set -euo pipefail
no_skips=
if [ "${1:-}" = --no-skips ]; then no_skips=1; fi
cd "$(dirname "$0")/.."
bash tools/install-deps.sh all
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_TESTS=ON -DKESTROVA_BENCH=ON ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$(nproc)"
junit="$(cd "$BUILD" && pwd)/ctest-results.xml"
run=(ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --output-junit "$junit" ${CTEST_ARGS:-})
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1600x1200x24" "${run[@]}"
else
  "${run[@]}"
fi
if [ -n "$no_skips" ]; then
  python3 tools/check-skips.py "$BUILD" "$junit"
fi
