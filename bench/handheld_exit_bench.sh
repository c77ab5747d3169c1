#!/usr/bin/env bash
# handheld_exit_bench.sh [runs] [build dir]: closes the real OrvexCE through the window manager while receiver-sim
# streams into its open port, `runs` times (default 20), and prints how long each process took to end after the
# close, with the slowest and the count of clean ends (status 0, port free again). Needs Xvfb, openbox, xdotool.
set -euo pipefail
runs=${1:-20}
build=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/normal}
log=$(mktemp)
QT_QPA_PLATFORM=offscreen "$build/tests/handheld/handheld_exit_tests" --gtest_repeat="$runs" >"$log" 2>&1 || true
grep -o "ended [0-9]* ms" "$log" | awk -v runs="$runs" '
  { ms = $2; n++; if (ms > max) max = ms; sum += ms }
  END { printf "runs %d, ended %d, mean %.0f ms, slowest %d ms\n", runs, n, n ? sum / n : 0, max }'
echo "clean ends (status 0, port free): $(grep -c '^\[       OK \]' "$log") of $runs"
rm -f "$log"
