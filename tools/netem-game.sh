#!/usr/bin/env bash
# Plays one whole game between the real programs, each in its own network
# namespace, with a delay on every packet each way, and prints each program's
# frame rate. Needs root. Uses tc netem when the kernel has it, otherwise a
# delay line over TUN devices (tests/drills/delay_line.py).
#
# Usage: tools/netem-game.sh [DELAY_MS]
#   tools/netem-game.sh 150      150 ms each way (the default)
# Environment: BUILD, the build folder holding both programs (default build).
# The same game runs in the test suite at 50 and 150 ms: ctest -L netem.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/netem-game.sh [DELAY_MS]"
count_args 0 1 "$@"
DELAY=${1:-150}
[[ $DELAY =~ ^[0-9]+$ ]] || usage_error "DELAY_MS must be a number of milliseconds: $DELAY"
take_build build
cd tests/drills
on_display env KESTROVA_BUILD_DIR="$BUILD" KESTROVA_NETEM_DELAY_MS="$DELAY" \
  PYTHONPATH="$ROOT/tests/support:$ROOT/tests/drills" PYTHONDONTWRITEBYTECODE=1 \
  python3 -m unittest -v test_slow_network.SlowNetwork.test_custom_delay
