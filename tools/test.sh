#!/usr/bin/env bash
# Installs what Kestrova needs, builds it and runs the whole test suite.
# The end-to-end tests start their own Xvfb displays; the rest of the suite
# runs under xvfb-run when this machine has no display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$(nproc)"
run=(ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" ${CTEST_ARGS:-})
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1600x1200x24" "${run[@]}"
else
  "${run[@]}"
fi
