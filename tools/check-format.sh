#!/usr/bin/env bash
# Fails when a tracked C++ source is not as clang-format writes it, so one
# style holds everywhere and an editor that formats on save changes nothing.
#
# Usage: tools/check-format.sh [--fix]
#   --fix  rewrites the files instead
# Environment: CLANG_FORMAT, the formatter (default clang-format, the
# release's own: those of Debian 12, 13 and unstable (14, 19 and 21) write this
# repository alike with its .clang-format, so every release checks the one
# formatting).
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/check-format.sh [--fix]"
fix=
if [ "${1:-}" = --fix ]; then
  fix=1
  shift
fi
count_args 0 0 "$@"
FORMAT=${CLANG_FORMAT:-clang-format}
command -v "$FORMAT" >/dev/null || bash tools/install-deps.sh lint
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ -n "$fix" ]; then
  "$FORMAT" -i "${files[@]}"
else
  "$FORMAT" --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files as $("$FORMAT" --version | sed -n 's/.*clang-format version \([0-9.]*\).*/clang-format \1/p') writes them"
fi
