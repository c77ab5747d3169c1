#!/usr/bin/env bash
# handheld_flood_bench.sh [seconds] [build dir]: floods the real OrvexCE's open port from a pty as fast as the line
# takes the sentences, for `seconds` (default 150), then clicks Close. Prints the bytes sent, the program's memory at
# the start and at most (its growth), and how long Close took to free the port. Needs Xvfb, openbox, xdotool.
set -euo pipefail
seconds=${1:-150}
build=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/normal}
ZS_FLOOD_SECONDS=$seconds QT_QPA_PLATFORM=offscreen "$build/tests/handheld/handheld_exit_tests" \
  --gtest_also_run_disabled_tests --gtest_filter='*Flood*' 2>&1 | grep -E "^flood|FAILED|Failure" || true
