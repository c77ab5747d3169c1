#!/usr/bin/env bash
# test-tsan.sh [ctest arguments...]: builds the suite with ThreadSanitizer (build/tsan) and runs every test
# headless under it. A data race or other thread fault reported in any test fails that test; what Qt and the
# system libraries report about themselves is suppressed by name in tests/sanitizers/tsan.supp.
# Run by hand (it takes far longer than the plain suite); e.g. `./scripts/test-tsan.sh -R Upload` runs a part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
# A report does not stop the test at once (every report of a run is seen), but the test exits with 66.
# Qt and the system libraries are not built with the checker: their calls (memory copies, allocations, locks) are
# not checked, as it would report races inside them that it cannot see are guarded.
export TSAN_OPTIONS="ignore_noninstrumented_modules=1:suppressions=$root/tests/sanitizers/tsan.supp:second_deadlock_stack=1:history_size=4:exitcode=66"
"$root/scripts/build.sh" tsan
cd "$root/build/tsan"
ctest --output-on-failure -j "$(nproc)" --timeout 1800 "$@"
