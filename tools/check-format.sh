#!/usr/bin/env bash
# Fails when a tracked C++ source is not as clang-format writes it, so one
# style holds everywhere and an editor that formats on save changes nothing.
# `bash tools/check-format.sh --fix` rewrites the files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$FORMAT" >/dev/null || bash tools/install-deps.sh lint
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  "$FORMAT" -i "${files[@]}"
else
  "$FORMAT" --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files as clang-format writes them"
fi
