#!/usr/bin/env bash
# Builds the suite twice (plain and with ASan+UBSan) and runs every test headless in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
# Qt wants a private runtime folder; a CI user often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
# Leaks fail a test; what system libraries keep for good is named in the suppressions file.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for kind in normal asan; do
  echo "=== $kind build"
  "$root/scripts/build.sh" "$kind"
  echo "=== $kind tests"
  (cd "$root/build/$kind" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || status=1
done
exit $status
