#!/usr/bin/env bash
# Fails when a tracked C++ source is not as clang-format writes it, so one
# style holds everywhere and an editor that formats on save changes nothing.
# `bash tools/check-format.sh --fix` rewrites the files instead.
#
# The formatter is the release's own clang-format (CLANG_FORMAT names another):
# those of Debian 12, 13 and unstable (14, 19 and 21) write this repository
# alike with its .clang-format, so every release checks the one formatting.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format}
command -v "$FORMAT" >/dev/null || bash tools/install-deps.sh lint
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  "$FORMAT" -i "${files[@]}"
else
  "$FORMAT" --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files as $("$FORMAT" --version | sed -n 's/.*clang-format version \([0-9.]*\).*/clang-format \1/p') writes them"
fi
