#!/usr/bin/env bash
# fuzz.sh [seconds] [harness...]: builds the fuzz harnesses of tests/fuzz with clang's libFuzzer (and AddressSanitizer
# and UndefinedBehaviorSanitizer) into build/fuzz, then runs each named harness (every one when none is named) for
# the given time (default 120 s) from its kept inputs. Run by hand, not by the test suite.
# Every input that fails (crash-*, leak-*, timeout-*, oom-*) and every slow one (slow-unit-*) is left in
# build/fuzz/artifacts/<harness>/: fix the fault, then copy the input into tests/fuzz/corpus/<harness>/ so that the
# suite replays it from then on (fuzz_replay_<harness>). Each harness runs in build/fuzz/run/<harness>/, so nothing
# it writes by a relative name lands in the clone.
set -euo pipefail
seconds=${1:-120}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZS_SANITIZE=ON \
  -DZS_FUZZ=ON >/dev/null
cmake --build "$out" --target fuzzers -j "${ZS_FUZZ_JOBS:-$(nproc)}"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/*_fuzzer.cpp; do
    name=$(basename "$f" _fuzzer.cpp)
    harnesses+=("$name")
  done
fi

export TZ=UTC LC_ALL=C.UTF-8
# The harnesses that take files write, replace and remove them on every input: in memory, a replacement's sync
# costs nothing and the disk is left alone.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR=$(mktemp -d -p /dev/shm zs-fuzz-XXXXXX)
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi
# Every input allocates and frees the readers' buffers again: with the default quarantine of 256 MB each of them
# lands on pages never touched before, and the page faults cost more than the readers. 16 MB still holds a freed
# buffer for thousands of inputs.
quarantine=quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Memory the toolkit keeps for the life of the process is named in the suite's suppressions, as scripts/test.sh does.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
status=0
for h in "${harnesses[@]}"; do
  program="$out/tests/fuzz/fuzz-$h"
  [ -x "$program" ] || { echo "no harness named $h" >&2; exit 2; }
  work="$out/work/$h"
  artifacts="$out/artifacts/$h"
  run="$out/run/$h"
  mkdir -p "$work" "$artifacts" "$run"
  seeds=("$root/tests/fuzz/corpus/$h")
  max_len=8192
  asan=$quarantine
  case "$h" in
    exif) seeds+=("$root/tests/photos/corpus" "$root/tests/fixtures/jpeg"); max_len=300000 ;;
    memory_records) max_len=200000 ;;
    firmware_image) max_len=20000 ;;
    # These draw text: the font libraries have no frame pointers, so the quick unwinder stops inside them and
    # the memory the toolkit's font fallback keeps would be reported without the toolkit function that
    # lsan.supp names. The full unwinder finds it (the runs are slower).
    viewer_status | viewer_status_ppc) asan=$quarantine:fast_unwind_on_malloc=0 ;;
  esac
  for s in "${seeds[@]}"; do
    find "$s" -maxdepth 1 -type f ! -name '*.md' -exec cp -n {} "$work/" \;
  done
  echo "=== $h ($seconds s)"
  (cd "$run" && ASAN_OPTIONS=$asan "$program" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
    -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$artifacts/" "$work") ||
    { status=1; echo "=== $h FAILED: see $artifacts" >&2; }
done
exit $status
