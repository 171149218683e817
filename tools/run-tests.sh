#!/usr/bin/env bash
# First checks that no plain pointer is kept to what a scene, a script or a
# board owns (tools/check-kept-pointers.py). Then builds and runs every test
# twice: a normal build, then a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Tests run under Xvfb so the
# ones that draw have a display. The suites named *Threads run once more under
# ThreadSanitizer. Last, every fuzz program runs briefly on its corpus
# (tools/run-fuzz.sh): the sanitizer build makes them too, so the engine is
# compiled three times, not four.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${STROVA_JOBS:-$(nproc)}

build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DSTROVA_TESTS=ON "$@" >/dev/null
  ninja -C "$dir" -j "$jobs"
}

# A build started beside the tests at the lowest priority goes on at the
# normal one once they are done: on a machine busy with other work it would
# otherwise wait behind all of it. Raising a priority takes root, so the
# build is stopped and resumed (ninja keeps what it finished). Its output so
# far is shown if it fails.
finish_build() {
  local pid=$1 log=$2 name=$3 dir=$4; shift 4
  kill -- -"$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! build "$dir" "$@" >>"$log" 2>&1; then
    cat "$log"
    echo "the $name build failed"
    exit 1
  fi
  tail -n 1 "$log"
}

# -noreset keeps the shared X server up between test programs: a server that
# starts over when its last client leaves turns away the next one meanwhile,
# and SDL then quietly opens its off-screen driver, which has no cursors.
# One slot more than cores: the end-to-end tests run in two lanes and mostly
# wait on their games, and the unit tests keep a slot of their own beside them.
run() {
  local dir=$1
  (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$((jobs + 1))" --timeout 600)
}

# The sanitizer builds keep line tables only: reports still name files and
# lines, and the builds take far less time than with full debug information.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1" "-DCMAKE_C_FLAGS_DEBUG=-g1")
# The clang build also feeds libFuzzer's coverage: -O1 keeps both the tests
# and the fuzz runs quick, assertions stay on.
sanitized_flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
  -DSTROVA_FUZZ=ON)

export ALSOFT_DRIVERS=null
# Mesa's software rasterizer on the drawing thread: its worker threads make
# LeakSanitizer's tracer die now and then at a test program's leak scan.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== plain pointers kept to what a scene, a script or a board owns"
python3 "$root/tools/check-kept-pointers.py"

echo "== normal build"
build "$root/build/release" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"

# The normal tests leave processor time over (the end-to-end tests mostly
# wait on their games), so the sanitizer build runs beside
# them at the lowest priority, where it takes only what they leave. Its
# output is shown once the tests are done.
sanitized_log=$(mktemp)
set -m  # the build gets a process group of its own, ended with the script
(renice -n 19 "$BASHPID" >/dev/null; CC=clang CXX=clang++ build "$root/build/sanitized" "${sanitized_flags[@]}") \
  >"$sanitized_log" 2>&1 &
sanitized_build=$!
set +m
trap 'kill -- -"$sanitized_build" 2>/dev/null || true; rm -f "$sanitized_log"' EXIT

run "$root/build/release"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang, with the fuzz programs)"
CC=clang CXX=clang++ finish_build "$sanitized_build" "$sanitized_log" sanitizer "$root/build/sanitized" \
  "${sanitized_flags[@]}"

# The sanitizer tests leave processor time over too (their end-to-end chain
# waits on its games), so the ThreadSanitizer build runs beside them the
# same way.
tsan_log=$(mktemp)
set -m
(renice -n 19 "$BASHPID" >/dev/null; build "$root/build/tsan" "${sanitizer_flags[@]}" -DSTROVA_SANITIZE=thread \
  -DSTROVA_TESTS_THREADS_ONLY=ON) >"$tsan_log" 2>&1 &
tsan_build=$!
set +m
trap 'kill -- -"$sanitized_build" -"$tsan_build" 2>/dev/null || true; rm -f "$sanitized_log" "$tsan_log"' EXIT

run "$root/build/sanitized"
echo "== ThreadSanitizer build (test suites named *Threads)"
finish_build "$tsan_build" "$tsan_log" ThreadSanitizer "$root/build/tsan" "${sanitizer_flags[@]}" \
  -DSTROVA_SANITIZE=thread -DSTROVA_TESTS_THREADS_ONLY=ON
(cd "$root/build/tsan" && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tools/tsan.supp" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure -j "$jobs" --timeout 600 -R 'Threads\.')
echo "== fuzzing every reader of outside data for a short time"
STROVA_FUZZ_BUILD="$root/build/sanitized" "$root/tools/run-fuzz.sh"
echo "== all tests passed"
