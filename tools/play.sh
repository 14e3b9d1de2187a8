#!/usr/bin/env bash
# Installs what Kestrova needs to build and play (nothing of the tests), builds
# both programs and starts a game on this machine: the server first, then the
# client, each in its own window.
# Port 80, the game's default, needs root on Linux, so an unprivileged port
# goes to PORTA.txt in the run directory (the build folder).
#
# Run it as yourself: it installs through sudo what is missing. Run through
# sudo (`sudo bash tools/play.sh`), it installs as root, then builds and plays
# as the user who ran sudo, so the game never runs as root on the player's
# display and the build folder is the player's. Run by root alone (no
# SUDO_USER), root is the player.
#
# Usage: tools/play.sh
# Environment: BUILD, the build folder and run directory (default build);
# KESTROVA_PORT, the port written to a new PORTA.txt (default 27015).
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/play.sh"
count_args 0 0 "$@"
take_build build
bash tools/install-deps.sh play

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  player=$SUDO_USER
  id "$player" >/dev/null 2>&1 || { echo "play: no user $player (SUDO_USER)" >&2; exit 1; }
  # A build folder an earlier run made as root, in the player's own clone,
  # becomes the player's.
  if [ -d "$BUILD" ] && [ "$(stat -c %U "$BUILD")" = root ] && [ "$(stat -c %U "$ROOT")" = "$player" ]; then
    case "$BUILD/" in
      "$ROOT"/*)
        echo "play: $BUILD was made by root; it is $player's now"
        chown -R "$player:" "$BUILD"
        ;;
    esac
  fi
  # The folder the player builds in, or the one it would be made in.
  writable=$BUILD
  [ -e "$writable" ] || writable=$(dirname "$BUILD")
  if ! runuser -u "$player" -- test -w "$writable" -a -x "$ROOT"; then
    echo "play: $player cannot build in $BUILD; run tools/play.sh as $player, or name a folder of" >&2
    echo "      $player's in BUILD" >&2
    exit 1
  fi
  echo "play: building and playing as $player"
  # The display's variables pass as sudo kept them (DISPLAY, XAUTHORITY);
  # HOME becomes the player's. Everything is installed, so no sudo is asked.
  exec runuser -u "$player" -- env BUILD="$BUILD" KESTROVA_PORT="${KESTROVA_PORT:-27015}" \
    bash "$ROOT/tools/play.sh"
fi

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
