#!/usr/bin/env bash
# Builds the fuzz programs (clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one on its seed corpus for a short,
# bounded time. Fails when any of them finds a crash, a hang, a leak or a run
# out of memory, and says where the input that did it was kept.
#
# Settings, from the environment:
#   STROVA_FUZZ_SECONDS   seconds per program (default 30, less when there are
#                         so many programs that the runs would pass 2.5 minutes)
#   STROVA_FUZZ_PARALLEL  programs run at once (default: the number of cores)
#   STROVA_FUZZ_TARGETS   programs to run, e.g. "archive audio" (default: all)
#   STROVA_FUZZ_BUILD     build folder (default build/fuzz); one already
#                         configured for fuzzing (tools/run-tests.sh's
#                         sanitizer build) is used with its own settings
#   STROVA_FUZZ_WORK      where grown corpora, logs and crash inputs go
#                         (default: <build folder>/runs, emptied first)
# Extra arguments go to every program, e.g. -max_len=65536 or -workers=2 -jobs=2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
parallel=${STROVA_FUZZ_PARALLEL:-$(nproc)}
build=${STROVA_FUZZ_BUILD:-$root/build/fuzz}
work=${STROVA_FUZZ_WORK:-$build/runs}

# Line tables are enough for the reports to name files and lines.
grep -qs '^STROVA_FUZZ:BOOL=ON' "$build/CMakeCache.txt" || CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DSTROVA_FUZZ=ON -DSTROVA_TESTS=OFF >/dev/null
ninja -C "$build" -j "$(nproc)" fuzz

targets=()
if [ -n "${STROVA_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$STROVA_FUZZ_TARGETS"
else
  for source in "$root"/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

# A smoke run on every commit: the seeds and what a few seconds grow from them
# catch a reader that breaks; the long hunts are run by hand (README). On two
# cores the whole step stays near 2.5 minutes.
if [ -n "${STROVA_FUZZ_SECONDS:-}" ]; then
  seconds=$STROVA_FUZZ_SECONDS
else
  seconds=$((150 * parallel / ${#targets[@]}))
  [ "$seconds" -le 30 ] || seconds=30
  [ "$seconds" -ge 5 ] || seconds=5
fi

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

rm -rf "$work"
mkdir -p "$work"

# One program: its seeds are read-only, what it learns goes to the work folder.
fuzz_one() {
  local target=$1; shift
  local seeds=$root/fuzz/corpus/$target
  local out=$work/$target
  mkdir -p "$out/corpus"
  [ -d "$seeds" ] || { echo "no seed corpus at fuzz/corpus/$target" >"$out/log"; echo 1 >"$out/status"; return; }
  local time=$seconds timeout=10
  # Scripts in a live content reach far more than any one reader: its smoke
  # run takes 30 seconds whatever the others get. One input builds a whole
  # content and plays up to a few hundred frames: on a loaded machine that
  # has taken 14 seconds, so only a minute is a hang.
  if [ "$target" = live_content ]; then
    [ -n "${STROVA_FUZZ_SECONDS:-}" ] || time=30
    timeout=60
  fi
  local options=(-max_total_time="$time" -timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=2048
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$out/")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  # An input of the live content hits over a hundred thousand coverage
  # features, and the entropic schedule keeps a frequency for each at every
  # run: with the lifetime check made cheap, that took half of a worker's
  # time. Without it a worker runs about twice as many inputs, and reaches
  # more. Given again on the command line, the caller's choice wins.
  [ "$target" = live_content ] && options+=(-entropic=0)
  local status=0
  # The live content draws its frames: without a display it gets an Xvfb of
  # its own.
  local display=()
  if [ "$target" = live_content ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
  fi
  # In its own folder: with -jobs, libFuzzer writes fuzz-<n>.log files there.
  (cd "$out" && "${display[@]}" "$build/fuzz/fuzz_$target" "${options[@]}" "$@" "$out/corpus" "$seeds") >"$out/log" 2>&1 || status=$?
  echo "$status" >"$out/status"
}

echo "== fuzzing ${#targets[@]} readers, ${seconds}s each, $parallel at once"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$target" "$@" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  out=$work/$target
  # With -jobs each job has its own log (the main log repeats them at the end).
  logs=("$out"/fuzz-*.log)
  [ -e "${logs[0]}" ] || logs=("$out/log")
  runs=$({ grep -ho 'stat::number_of_executed_units: *[0-9]*' "${logs[@]}" 2>/dev/null || true; } | awk '{s += $2} END {print s + 0}')
  # A process that dies leaves its input here even when the program ends
  # with status 0: in -fork mode the parent merges each job's new inputs in
  # a process of its own whose output goes to /dev/null and whose death it
  # neither counts nor logs.
  artifacts=()
  for artifact in "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*; do
    [ -e "$artifact" ] && artifacts+=("$artifact")
  done
  if [ "$(cat "$out/status" 2>/dev/null || echo 1)" = 0 ] && [ ${#artifacts[@]} -eq 0 ]; then
    printf '%-20s ok, %s runs\n' "$target" "$runs"
  else
    failed=1
    printf '%-20s FAILED after %s runs; log: %s\n' "$target" "$runs" "$out/log"
    grep -hE '^==[0-9]+==.*ERROR|^==[0-9]+==.*fatal error|^SUMMARY|Test unit written|ERROR: libFuzzer|no seed corpus' "${logs[@]}" | head -20 || tail -30 "$out/log"
    for artifact in "${artifacts[@]}"; do
      if [ -s "$artifact" ]; then
        echo "  left $artifact"
      else
        # libFuzzer writes the input being run when a process dies, and
        # between inputs that is nothing.
        echo "  left $artifact, empty: a process died outside any input (while ending, or in libFuzzer's leak check after an input); see README, Fuzzing"
      fi
    done
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults: fix each at its cause, add a unit test, and copy its input into fuzz/corpus/<reader>/"
  exit 1
fi
echo "== fuzzing found nothing"
