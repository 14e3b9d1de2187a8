#!/usr/bin/env bash
# Installs everything Kestrova's tests and CI lanes need, builds the game with
# its tests and benchmarks and runs the whole test suite.
# The end-to-end tests start their own Xvfb displays; the rest of the suite
# runs under xvfb-run when this machine has no display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh all
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_TESTS=ON -DKESTROVA_BENCH=ON ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$(nproc)"
run=(ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" ${CTEST_ARGS:-})
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1600x1200x24" "${run[@]}"
else
  "${run[@]}"
fi
