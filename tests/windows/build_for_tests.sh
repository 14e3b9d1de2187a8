#!/usr/bin/env bash
# Builds the Windows folder and zip into OUTDIR with tools/build-windows.sh and
# unpacks the zip into OUTDIR/unpacked, where the Windows tests find the
# programs, so they play what a player would unpack, and makes the installer
# beside the zip where makensis is. Without an SFML source
# (KESTROVA_SFML_SOURCE) it says so and ends with 77, a skip for ctest.
#
# Usage: tests/windows/build_for_tests.sh OUTDIR
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OUT=$1
# Nothing stale is tested: the unpacked folder exists only after this build.
rm -rf "$OUT/unpacked"
if [ -z "${KESTROVA_SFML_SOURCE:-}" ]; then
  echo "Windows programs unavailable: KESTROVA_SFML_SOURCE is not set (an SFML 2.5.1 source"
  echo "archive or tree with its MinGW dependencies; see tools/build-windows.sh)"
  exit 77
fi
start=$SECONDS
bash "$ROOT/tools/build-windows.sh" "$OUT"
mkdir -p "$OUT/unpacked"
(cd "$OUT/unpacked" && unzip -q "$OUT/kestrova-windows-x64.zip")
# The installer beside the zip, where makensis is; windows.installer says why
# it is skipped where it is not.
rm -f "$OUT/kestrova-windows-x64-setup.exe"
if command -v makensis >/dev/null; then
  bash "$ROOT/tools/build-windows-installer.sh" "$OUT"
else
  echo "no makensis (bash tools/install-deps.sh windows): no installer to test"
fi
echo "Windows build and unpacking took $((SECONDS - start)) s"
