#!/usr/bin/env bash
# Installs everything Kestrova's tests and CI lanes need, builds the game with
# its tests and benchmarks and runs the whole test suite.
# The end-to-end and drawing tests start their own Xvfb displays; the rest of
# the suite runs on one started for it when this machine has no display.
#
# Usage: tools/test.sh [--no-skips]
#   --no-skips  fail when a test skipped that this machine should run: every
#               Linux test, and the Windows ones where the SFML source and wine
#               are at hand (tools/check-skips.py). CI's host lane uses it.
#
# Environment: BUILD, the build folder (default build); CMAKE_ARGS and
# CTEST_ARGS, more arguments for cmake and ctest;
# KESTROVA_LABELS, the labels of the tests to run, and no others, e.g.
#   "sfml display desktop e2e packaging assets internet" (what depends on the
#   Debian release, as CI's chroot lanes run it); a label no test carries
#   selects nothing. Without "windows" the Windows build's packages are not
#   installed.
# KESTROVA_LEAVE_OUT, labels of tests left out of the run, e.g. "windows
#   netem" where another run covers them (the Windows build's cross-compile
#   check goes with "windows", and so do its packages).
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/test.sh [--no-skips]"
no_skips=
if [ "${1:-}" = --no-skips ]; then
  no_skips=1
  shift
fi
count_args 0 0 "$@"
take_build build
read -ra include <<<"${KESTROVA_LABELS:-}"
read -ra leave_out <<<"${KESTROVA_LEAVE_OUT:-}"
# The whole suite installs what every CI lane needs; a chosen few labels only
# what the suite's tests need (the Windows build's with "windows" or "cross").
groups=(all)
if [ ${#include[@]} -gt 0 ]; then
  groups=(play test bench)
  case " ${include[*]} " in *" windows "* | *" cross "*) groups+=(windows) ;; esac
fi
exclude=()
for label in "${leave_out[@]}"; do
  case $label in
    windows)
      [ "${groups[*]}" != all ] || groups=(play test bench hardening package lint)
      exclude+=(windows cross)
      ;;
    *) exclude+=("$label") ;;
  esac
done
bash tools/install-deps.sh "${groups[@]}"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_TESTS=ON -DKESTROVA_BENCH=ON ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j "$(nproc)"
run=(ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --output-junit "$BUILD/ctest-results.xml"
     ${CTEST_ARGS:-})
# Whole labels: "net" must not pick "internet".
if [ ${#include[@]} -gt 0 ]; then
  run+=(-L "^($(IFS='|'; echo "${include[*]}"))\$")
  echo "running only the tests labelled ${include[*]}"
fi
if [ ${#exclude[@]} -gt 0 ]; then
  run+=(-LE "^($(IFS='|'; echo "${exclude[*]}"))\$")
  echo "leaving out the tests labelled ${exclude[*]}"
fi
on_display "${run[@]}"
if [ -n "$no_skips" ]; then
  BUILD=$BUILD python3 tools/check-skips.py
fi
