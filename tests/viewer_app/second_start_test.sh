#!/usr/bin/env bash
# second_start_test.sh VIEWER: run by with_wm.sh (openbox on Xvfb). The real viewer, one copy of which runs at a
# time: the user minimises its window, then starts the viewer again. The second copy ends with status 0 and the
# first one's window is back on the screen, no longer minimised and active. Every wait is bounded.
set -uo pipefail
viewer=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_test.sh"
zs_test_dir zs-viewer-second
dir=$ZS_TEST_DIR
mkdir -p -m 700 "$dir/run"
mkdir -p "$dir/sys/class/tty"
: > "$dir/ports"
export ZS_PORT_MAP="$dir/ports" ZS_SYSFS_ROOT="$dir/sys" XDG_RUNTIME_DIR="$dir/run" ZS_REGISTRY_FILE="$dir/registry"
export XDG_CONFIG_HOME="$dir/config"

"$viewer" >"$dir/first.log" 2>&1 &
first=$!
ZS_TEST_PIDS+=("$first")
window=""
shown() { window=$(xdotool search --onlyvisible --pid "$first" 2>/dev/null | head -n1); [ -n "$window" ]; }
zs_wait_for 60 shown || zs_fail "no window of the first viewer"
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$window")\$"; }
minimised() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
mapped() { xwininfo -id "$window" | grep -q 'IsViewable'; }
zs_wait_for 60 active || zs_fail "the first viewer's window never became active"

xdotool windowminimize "$window"
zs_wait_for 60 minimised || zs_fail "the window manager did not minimise the window"
zs_wait_for 60 eval '! mapped' || zs_fail "the minimised window is still on the screen"

status=0
timeout 60 "$viewer" >"$dir/second.log" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$dir/second.log" >&2; zs_fail "the second start ended with status $status"; }
kill -0 "$first" 2>/dev/null || zs_fail "the first viewer ended"
zs_wait_for 60 mapped || zs_fail "the first viewer's window stayed off the screen"
zs_wait_for 60 eval '! minimised' || zs_fail "the first viewer's window is still minimised"
zs_wait_for 60 active || zs_fail "the first viewer's window is not the active one"
echo "the second start brought the minimised window $window back"
