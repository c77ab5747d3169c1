#!/usr/bin/env bash
# Builds the two programs it starts, starts the simulated logger on a pseudo-terminal (declared a CP210x bridge on
# COM3 in a private port map) and starts the logger utility against it. Without a display the utility runs under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/normal"
# Only what is started is built (tests and benchmarks are not needed to see the window).
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --target ZarvoLoggerUtility logger-sim

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export ZS_PORT_MAP="$work/ports"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi
: > "$ZS_PORT_MAP"
# Three tracks of a morning walk, recorded an hour apart, with a waypoint now and then.
"$root/build/normal/tools/logger-sim" --map "$ZS_PORT_MAP" --com 3 --user walker \
  --memory "log 600 step 5 track-every 200 waypoint-every 97 lat 25.03 lon 121.56 alt 12" \
  > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/sim.out" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.err" >&2; exit 1; }
  sleep 0.1
done
echo "Simulated logger on $(cat "$work/sim.out")"

app="$root/build/normal/logger/app/ZarvoLoggerUtility"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$app"
else
  echo "No display: the utility runs in an invisible Xvfb screen, so no window appears here."
  echo "To see it, run this script where a display is, or log in with 'ssh -X' first. Stop it with Ctrl+C."
  xvfb-run -a -s "-screen 0 1024x768x24" "$app"
fi
