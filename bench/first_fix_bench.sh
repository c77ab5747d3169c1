#!/usr/bin/env bash
# first_fix_bench.sh [runs] [build dir]: times a Hot Start on OrvexCE's test page against receiver-sim with the
# "Unknown Cmd!!" box left open, `runs` times (default 5), and prints per run the simulator's own time to first fix
# (restart's arrival to the first burst with the fix), the page's figure, and when the page's clock started after the
# press (when the command went out, before the send's hold and the page's pause), then the mean gaps
# simulator - page and simulator - (page + start).
set -euo pipefail
runs=${1:-5}
build=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/normal}
log=$(mktemp)
QT_QPA_PLATFORM=offscreen "$build/tests/handheld/handheld_first_fix_tests" --gtest_repeat="$runs" >"$log" 2>&1 || true
grep "^time to first fix:" "$log" | awk '
  { sim = $6; page = $9; start = $14; n++
    printf "run %d: simulator %.3f s, page %.3f s, page clock started %.3f s after the press\n", n, sim, page, start
    gap += sim - page; rest += sim - page - start }
  END { if (n) printf "runs %d: simulator - page %.3f s (mean), simulator - (page + start) %.3f s (mean)\n", n, gap / n, rest / n
        else print "no run printed its figures" }'
echo "passed: $(grep -c '^\[       OK \]' "$log") of $runs"
rm -f "$log"
