#!/usr/bin/env bash
# second_start_test.sh VIEWER: run by with_wm.sh (openbox on Xvfb). The real viewer, one copy of which runs at a
# time: the user minimises its window, then starts the viewer again. The second copy ends with status 0 and the
# first one's window is back on the screen, no longer minimised and active. Every wait is bounded.
set -uo pipefail
viewer=$1
dir=$(mktemp -d /tmp/zs-viewer-second-XXXXXX)
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls `cmd` every 50 ms for at most `seconds` of real time; false when it never held.
wait_for() {
  local seconds=$1; shift
  local end=$(($(date +%s) + seconds))
  while (($(date +%s) < end)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  "$@" >/dev/null 2>&1
}
mkdir -p -m 700 "$dir/run"
mkdir -p "$dir/sys/class/tty"
: > "$dir/ports"
export ZS_PORT_MAP="$dir/ports" ZS_SYSFS_ROOT="$dir/sys" XDG_RUNTIME_DIR="$dir/run" ZS_REGISTRY_FILE="$dir/registry"
export XDG_CONFIG_HOME="$dir/config"

"$viewer" >"$dir/first.log" 2>&1 &
first=$!
window=""
shown() { window=$(xdotool search --onlyvisible --pid "$first" 2>/dev/null | head -n1); [ -n "$window" ]; }
wait_for 60 shown || fail "no window of the first viewer"
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$window")\$"; }
minimised() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
mapped() { xwininfo -id "$window" | grep -q 'IsViewable'; }
wait_for 60 active || fail "the first viewer's window never became active"

xdotool windowminimize "$window"
wait_for 60 minimised || fail "the window manager did not minimise the window"
wait_for 60 eval '! mapped' || fail "the minimised window is still on the screen"

status=0
timeout 60 "$viewer" >"$dir/second.log" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$dir/second.log" >&2; fail "the second start ended with status $status"; }
kill -0 "$first" 2>/dev/null || fail "the first viewer ended"
wait_for 60 mapped || fail "the first viewer's window stayed off the screen"
wait_for 60 eval '! minimised' || fail "the first viewer's window is still minimised"
wait_for 60 active || fail "the first viewer's window is not the active one"
echo "the second start brought the minimised window $window back"
