#!/usr/bin/env bash
# close_by_window_test.sh ORVEX RECEIVER_SIM [RUNS]: the real Orvex under a window manager (openbox on Xvfb), its
# port open on receiver-sim streaming, closed with Alt+F4 as a user closes it. Each run must end the process with
# status 0, and the next run opens the same port again. Prints each run's time from the key to the process's end.
set -euo pipefail
# On X the toolkit talks to the session bus, whose library keeps memory that no name of a function tells apart: leaks
# are checked by the same code's runs offscreen, memory errors here as there.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
orvex=$1
sim=$2
runs=${3:-2}
bound=60   # seconds: far beyond a sound close; only a process that never ends meets it

source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_test.sh"
zs_test_dir zs-orvex-close
tmp=$ZS_TEST_DIR
# Waits (bounded) until the command succeeds.
wait_for() {
  local what=$1; shift
  zs_wait_for "$bound" "$@" || zs_fail "no $what within ${bound}s"
}

# A display of our own, and a window manager on it.
zs_x_session "$tmp" || zs_fail "no X session"

# The receiver as COM1 of a private port map (the port the form offers first).
mkdir -p "$tmp/sys/class/tty"
export ZS_PORT_MAP="$tmp/ports" ZS_SYSFS_ROOT="$tmp/sys" QT_QPA_PLATFORM=xcb
"$sim" --com 1 --map "$ZS_PORT_MAP" --period 100 --log "$tmp/sim.log" >"$tmp/sim.out" 2>&1 &
ZS_TEST_PIDS+=($!)
wait_for "receiver-sim on COM1" grep -q "^COM1 " "$ZS_PORT_MAP"

opened() { [ "$(grep -c 'CMD \$PQZR605' "$tmp/sim.log")" -ge "$1" ]; }

for run in $(seq 1 "$runs"); do
  "$orvex" >"$tmp/orvex-$run.out" 2>&1 &
  pid=$!
  ZS_TEST_PIDS+=($pid)
  wid=$(timeout "$bound" xdotool search --sync --onlyvisible --name '^Orvex$' | head -1)
  [ -n "$wid" ] || zs_fail "run $run: no Orvex window"
  # "Open" of the Comport group, in the form's client area; the receiver hears the first start-up query.
  xdotool windowactivate --sync "$wid"
  xdotool mousemove --window "$wid" 244 388 click 1
  wait_for "open port in run $run" opened "$run"
  # Alt+F4: the window manager asks the window to close.
  xdotool windowactivate --sync "$wid"
  start=$(date +%s.%N)
  xdotool key --clearmodifiers alt+F4
  zs_wait_end "$pid" "$bound" || zs_fail "run $run: Orvex still running ${bound}s after Alt+F4"
  stop=$(date +%s.%N)
  status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || { cat "$tmp/orvex-$run.out" >&2; zs_fail "run $run: exit status $status"; }
  awk -v r="$run" -v a="$start" -v b="$stop" 'BEGIN { printf "run %d: ended with status 0 in %.2f s after Alt+F4\n", r, b - a }'
done
echo "PASS: $runs closes by the window"
