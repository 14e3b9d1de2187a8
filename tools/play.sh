#!/usr/bin/env bash
# Installs what Kestrova needs to build and play (nothing of the tests), builds
# both programs and starts a game on this machine: the server first, then the
# client, each in its own window.
# Port 80, the game's default, needs root on Linux, so an unprivileged port
# goes to PORTA.txt in the run directory (the build directory).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kestrova-servidor kestrova-cliente
cd build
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
