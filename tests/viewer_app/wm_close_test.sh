#!/usr/bin/env bash
# wm_close_test.sh VIEWER RECEIVER_SIM: the real viewer program under a window manager (openbox on Xvfb), its GPS
# opened by a click on "Open GPS" while receiver-sim streams on COM1, then one close from the window manager
# (Alt+F4): the program must end by itself with exit status 0. Every wait is bounded; the time from the close to
# the end is printed.
set -euo pipefail
viewer=$1
sim=$2
source "$(dirname "${BASH_SOURCE[0]}")/viewer_session.sh"
viewer_session zs-viewer-close
dir=$ZS_TEST_DIR

"$sim" --map "$ZS_PORT_MAP" --com 1 --plain --baud 4800 --period 100 >"$dir/sim.out" 2>"$dir/sim.err" &
ZS_TEST_PIDS+=($!)
zs_wait_for 60 test -s "$dir/sim.out" || zs_fail "receiver-sim did not start"
pty=$(awk 'NR == 1 {print $2}' "$dir/sim.out")   # "COM1 /dev/pts/N"

viewer_start "$viewer"
# "Open GPS" lies at (130..220, 60..80) in the setup panel, which starts at x = 1 of the client area, below the
# 20-pixel menu bar.
opened() { for fd in /proc/"$viewer_pid"/fd/*; do [ "$(readlink "$fd")" = "$pty" ] && return 0; done; return 1; }
# A click that reaches the window before the program serves it is lost: click again while the port stays closed.
for ((try = 0; try < 6; try++)); do
  viewer_clicks 176 90
  zs_wait_for 15 opened && break
done
opened || zs_fail "the viewer did not open COM1 ($pty)"

timeout 30 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
start=$(date +%s%N)
xdotool key --clearmodifiers alt+F4
if ! zs_wait_end "$viewer_pid" 30; then
  kill -9 "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true
  zs_fail "one close did not end the viewer within 30 s"
fi
status=0
wait "$viewer_pid" || status=$?
echo "the viewer ended $(( ($(date +%s%N) - start) / 1000000 )) ms after the close, status $status"
[ "$status" = 0 ] || { cat "$dir/viewer.log" >&2; zs_fail "exit status $status"; }
