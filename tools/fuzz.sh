#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a bounded time, as many at
# once as there are processors. Fails when any target finds a crash, a
# sanitizer report, a broken expectation, a leak or a hang. The targets link
# the network library alone, so no display is needed.
#
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]
#   tools/fuzz.sh                 60 s each, every target (what CI runs)
#   tools/fuzz.sh 3600 receive    an hour on the receive path alone
# Targets: state_message action_message port_setting address_setting join_link receive
# router_reply.
# Environment: BUILD, the build folder (default build-fuzz); CXX (default
# clang++).
#
# Seeds come from tests/fuzz/corpus/<target>/ and past findings from
# tests/fuzz/regressions/<target>/; what a run learns stays in
# BUILD/corpus/<target>/ for the next run. A finding is written to
# BUILD/findings/<target>/: fix it, then copy the file into
# tests/fuzz/regressions/<target>/ so every test run replays it.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/fuzz.sh [SECONDS] [TARGET...]"
ALL_TARGETS=(state_message action_message port_setting address_setting join_link receive router_reply)
count_args 0 $((1 + ${#ALL_TARGETS[@]})) "$@"
SECONDS_EACH=${1:-60}
[[ $SECONDS_EACH =~ ^[0-9]+$ ]] || usage_error "SECONDS must be a number: $SECONDS_EACH"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=("${ALL_TARGETS[@]}")
for name in "${TARGETS[@]}"; do
  [[ " ${ALL_TARGETS[*]} " == *" $name "* ]] || usage_error "unknown target $name; targets: ${ALL_TARGETS[*]}"
done
take_build build-fuzz
bash tools/install-deps.sh test hardening

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $SANITIZE_FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE_FLAGS" \
  -DKESTROVA_FUZZ=ON -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]/#/fuzz_}"

# The settings targets write a file for every input: keep that in memory.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
sanitizer_env "$BUILD"

# Paths are absolute: the settings and receive targets move into a private
# working directory of their own. They start in the build directory, where the
# game's assets are.
run_target() {
  local name=$1
  local corpus="$BUILD/corpus/$name" findings="$BUILD/findings/$name" log="$BUILD/fuzz-$name.log"
  mkdir -p "$corpus" "$findings"
  local extra=(-timeout=20) seconds=$SECONDS_EACH
  [ "$name" = receive ] && extra+=(-max_len=65537)
  # The router's replies are a few short fixed layouts: a quarter of the time
  # covers them (millions of runs), and keeps the lane's length on two processors.
  [ "$name" = router_reply ] && extra+=(-max_len=1200) && seconds=$(((SECONDS_EACH + 3) / 4))
  local dirs=("$corpus" "$ROOT/tests/fuzz/corpus/$name")
  [ -d "$ROOT/tests/fuzz/regressions/$name" ] && dirs+=("$ROOT/tests/fuzz/regressions/$name")
  local code=0
  (cd "$BUILD" && "$BUILD/fuzz/fuzz_$name" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" "${dirs[@]}") >"$log" 2>&1 || code=$?
  echo "$code" >"$BUILD/fuzz-$name.status"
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
