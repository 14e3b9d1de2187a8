#!/usr/bin/env bash
# Plays one whole game between the real programs, each in its own network
# namespace, with a delay on every packet each way, and prints each program's
# frame rate. Needs root. Uses tc netem when the kernel has it, otherwise a
# delay line over TUN devices (tests/drills/delay_line.py).
#
# Usage: tools/netem-game.sh [delay-ms-each-way] [build-dir]
#   tools/netem-game.sh 150             the build in build/, 150 ms each way
# The same game runs in the test suite at 50 and 150 ms: ctest -L netem.
set -euo pipefail
cd "$(dirname "$0")/.."
DELAY=${1:-150}
BUILD_DIR=$(cd "${2:-build}" && pwd)
run=(env KESTROVA_BUILD_DIR="$BUILD_DIR" KESTROVA_NETEM_DELAY_MS="$DELAY"
     PYTHONPATH="$PWD/tests/support:$PWD/tests/drills" PYTHONDONTWRITEBYTECODE=1
     python3 -m unittest -v test_slow_network.SlowNetwork.test_custom_delay)
cd tests/drills
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a "${run[@]}"
else
  "${run[@]}"
fi
