#!/usr/bin/env bash
# idle_bench.sh [seconds] [program...]: what each of the six programs costs while it does nothing. Each program is
# started on its own (no device in its port map, a private config folder), left to settle, then watched for the
# given time (default 30 s): the CPU time of all its threads from /proc, and its wake-ups (voluntary and involuntary
# context switches of every thread). Prints % of one core and wake-ups a second per program; the goal is below
# 0.1 % and below 2 a second. Run by hand after ./scripts/build.sh normal: bench/idle_bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZS_BUILD_DIR:-$root/build/normal}"
seconds=${1:-30}
shift || true
settle=5
declare -A path=(
  [ZarvoLoggerUtility]=logger/app/ZarvoLoggerUtility
  [Setup]=launcher/Setup
  [Orvex]=receiver/desktop/Orvex
  [OrvexCE]=receiver/handheld/OrvexCE
  [OrvexViewer]=viewer/app/OrvexViewer
  [OrvexViewerPPC]=viewer/app/OrvexViewerPPC
)
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(ZarvoLoggerUtility Setup Orvex OrvexCE OrvexViewer OrvexViewerPPC)

work=$(mktemp -d /tmp/zs-idle-XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A real X server when there is one to start (the toolkit's X connection is part of the cost), else offscreen.
if command -v Xvfb >/dev/null; then
  display=$((100 + RANDOM % 800))
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display"
  unset QT_QPA_PLATFORM
  screen="Xvfb"
else
  export QT_QPA_PLATFORM=offscreen
  screen="offscreen"
fi
mkdir -m 700 "$work/runtime" "$work/config" "$work/sys"
mkdir -p "$work/sys/class/tty"
: > "$work/ports"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" ZS_PORT_MAP="$work/ports"
export ZS_SYSFS_ROOT="$work/sys"

ticks=$(getconf CLK_TCK)
# CPU ticks of the whole process (exited threads included) and the context switches of its live threads.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Per thread: "tid switches"; a thread that ended between the two samples takes its last switches with it.
switches() {
  local file
  for file in /proc/"$1"/task/*/status; do
    awk -v tid="$(basename "$(dirname "$file")")" \
      '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print tid, n + 0 }' "$file" 2>/dev/null
  done
}
# The switches between two samples: threads seen at both count their difference, new threads all of theirs.
switch_delta() { awk 'NR == FNR { before[$1] = $2; next } { n += $2 - ($1 in before ? before[$1] : 0) } END { print n + 0 }' "$1" "$2"; }

printf "%-20s %12s %14s %8s   (%s s each, %s, goal < 0.1 %% and < 2 /s)\n" program "% of a core" "wake-ups/s" threads \
  "$seconds" "$screen"
status=0
for name in "${programs[@]}"; do
  exe="$build/${path[$name]:-}"
  if [ -z "${path[$name]:-}" ] || [ ! -x "$exe" ]; then
    echo "$name: not built ($exe)" >&2
    status=1
    continue
  fi
  (cd "$work" && exec "$exe") >"$work/$name.out" 2>"$work/$name.err" &
  app_pid=$!
  sleep "$settle"
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "$name: ended before it could be watched" >&2
    app_pid=""
    status=1
    continue
  fi
  c0=$(cpu_ticks "$app_pid"); switches "$app_pid" > "$work/s0"; t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_ticks "$app_pid"); switches "$app_pid" > "$work/s1"; t1=$(date +%s.%N)
  woke=$(switch_delta "$work/s0" "$work/s1")
  threads=$(ls "/proc/$app_pid/task" | wc -l)
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  read -r cpu rate verdict < <(awk -v c="$((c1 - c0))" -v s="$woke" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { t = t1 - t0; cpu = 100 * c / hz / t; rate = s / t;
             printf "%.3f %.2f %s\n", cpu, rate, (cpu < 0.1 && rate < 2) ? "ok" : "over" }')
  printf "%-20s %12s %14s %8s   %s\n" "$name" "$cpu" "$rate" "$threads" "$verdict"
  [ "$verdict" = ok ] || status=1
done
exit $status
