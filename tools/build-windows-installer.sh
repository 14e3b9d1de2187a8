#!/usr/bin/env bash
# Makes the Windows installer from the folder tools/build-windows.sh packs,
# with Debian's NSIS (makensis) and mingw-w64:
#
#   OUTDIR/kestrova-link.exe                 what a kestrova:// link runs: the
#                                            client, started in its own folder
#   OUTDIR/kestrova-windows-x64-setup.exe    the installer (packaging/windows/kestrova.nsi)
#
# The installer puts the zip's folder and kestrova-link.exe in the player's
# own programs (%LOCALAPPDATA%\Programs\Kestrova) with no administrator
# rights, adds the Start menu entries, registers kestrova:// for the player,
# and lists its uninstaller among the player's programs. The same folder gives
# the same installer, byte for byte.
#
# Usage: tools/build-windows-installer.sh OUTDIR
#   OUTDIR holds kestrova-windows-x64/, as tools/build-windows.sh leaves it.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/build-windows-installer.sh OUTDIR"
count_args 1 1 "$@"
OUT=$(from_start "$1")
DIST="$OUT/kestrova-windows-x64"
MINGW=x86_64-w64-mingw32
[ -f "$DIST/kestrova-cliente.exe" ] || { echo "no $DIST/kestrova-cliente.exe: run tools/build-windows.sh $1 first" >&2; exit 1; }
for tool in makensis $MINGW-gcc-posix; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/install-deps.sh windows" >&2; exit 1; }
done

step "kestrova-link.exe"
# A windowed program (no console flashes up when a link is clicked), without
# a link time stamp: the same source gives the same program.
$MINGW-gcc-posix -std=c11 -O2 -Wall -Wextra -Werror -mwindows -s -Wl,--no-insert-timestamp \
  -o "$OUT/kestrova-link.exe" "$ROOT/packaging/windows/kestrova-link.c"

step "kestrova-windows-x64-setup.exe"
# makensis stores each file's time: fixed ones, as the zip has.
touch -h -d "2020-01-01 00:00:00 UTC" "$OUT/kestrova-link.exe"
SETUP="$OUT/kestrova-windows-x64-setup.exe"
rm -f "$SETUP"
makensis -V2 -NOCD -INPUTCHARSET UTF8 \
  -DDIST="$DIST" -DLINK="$OUT/kestrova-link.exe" -DICON="$ROOT/packaging/icons/kestrova.ico" \
  -DVERSION="$(project_version)" -DOUTFILE="$SETUP" "$ROOT/packaging/windows/kestrova.nsi"
echo "built $SETUP ($(du -k "$SETUP" | cut -f1) KiB)"
