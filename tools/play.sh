#!/usr/bin/env bash
# Installs what Kestrova needs to build and play (nothing of the tests), builds
# both programs and starts a game on this machine: the server first, then the
# client, each in its own window.
# Port 80, the game's default, needs root on Linux, so an unprivileged port
# goes to PORTA.txt in the run directory (the build folder).
#
# Usage: tools/play.sh
# Environment: BUILD, the build folder and run directory (default build);
# KESTROVA_PORT, the port written to a new PORTA.txt (default 27015).
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/play.sh"
count_args 0 0 "$@"
take_build build
bash tools/install-deps.sh play
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$(nproc)" --target kestrova-servidor kestrova-cliente
cd "$BUILD"
[ -f PORTA.txt ] || echo "${KESTROVA_PORT:-27015}" > PORTA.txt
[ -f IP-SERVIDOR.txt ] || echo "localhost" > IP-SERVIDOR.txt
./kestrova-servidor &
server=$!
# The client needs the server listening first, or it gives up after its notice.
for _ in $(seq 50); do
  if ss -ltn "sport = :$(cat PORTA.txt)" | grep -q LISTEN; then break; fi
  sleep 0.1
done
./kestrova-cliente
wait "$server"
