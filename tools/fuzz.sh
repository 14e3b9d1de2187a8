#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each one for a bounded
# time, as many at once as there are processors. Fails when any target finds
# a crash, a sanitizer report, a broken expectation, a leak or a hang.
#
# Usage: tools/fuzz.sh [seconds-per-target] [target...]
#   tools/fuzz.sh                 60 s each, every target (what CI runs)
#   tools/fuzz.sh 3600 receive    an hour on the receive path alone
# Targets: state_message action_message port_setting address_setting receive.
#
# Seeds come from tests/fuzz/corpus/<target>/ and past findings from
# tests/fuzz/regressions/<target>/; what a run learns stays in
# build-fuzz/corpus/<target>/ for the next run. A finding is written to
# build-fuzz/findings/<target>/: fix it, then copy the file into
# tests/fuzz/regressions/<target>/ so every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test hardening
# The state and receive targets lay out text, which needs an X display.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
ROOT=$PWD
BUILD=${BUILD:-build-fuzz}
SECONDS_EACH=${1:-60}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(state_message action_message port_setting address_setting receive)

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKESTROVA_FUZZ=ON -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]/#/fuzz_}"

# The settings targets write a file for every input: keep that in memory.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan-suppressions.txt:print_suppressions=0"
keep="$ROOT/$BUILD/keep-gl-driver-loaded.so"
cc -shared -fPIC -O2 -o "$keep" tools/keep-gl-driver-loaded.c -ldl

# Paths are absolute: the settings and receive targets move into a private
# working directory of their own. They start in the build directory, where the
# game's assets are.
run_target() {
  local name=$1
  local out="$ROOT/$BUILD"
  local corpus="$out/corpus/$name" findings="$out/findings/$name" log="$out/fuzz-$name.log"
  mkdir -p "$corpus" "$findings"
  local extra=(-timeout=20)
  [ "$name" = receive ] && extra+=(-max_len=65537)
  local dirs=("$corpus" "$ROOT/tests/fuzz/corpus/$name")
  [ -d "$ROOT/tests/fuzz/regressions/$name" ] && dirs+=("$ROOT/tests/fuzz/regressions/$name")
  local code=0
  (cd "$out" && LD_PRELOAD="$keep" "$out/fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" \
    -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" "${dirs[@]}") >"$log" 2>&1 || code=$?
  echo "$code" >"$out/fuzz-$name.status"
}

for name in "${TARGETS[@]}"; do
  rm -f "$BUILD/fuzz-$name.status"
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  run_target "$name" &
done
wait
status=0
for name in "${TARGETS[@]}"; do
  result=ok
  [ "$(cat "$BUILD/fuzz-$name.status" 2>/dev/null)" = 0 ] || { result=FAILED; status=1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/fuzz-$name.log" | tail -1)
  printf '%-16s %-7s %s executions in %s s\n' "$name" "$result" "${runs:-?}" "$SECONDS_EACH"
  [ "$result" = ok ] || tail -n 60 "$BUILD/fuzz-$name.log"
done
exit "$status"
