#!/usr/bin/env bash
# x_show_stress.sh BUILD_DIR PROGRAM_PATH LOOPS RUNS: starts the program RUNS times in each of LOOPS parallel loops,
# each time in its own X server under openbox, and counts the starts whose window never came on screen (20 s).
# Prints "failed F of N"; the logs of each failed start stay in the printed folder.
set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$1 prog=$2 loops=${3:-8} runs=${4:-20}
out=$(mktemp -d /tmp/x_show_stress.XXXXXX)
one_loop() {
  local id=$1 i
  for ((i = 0; i < runs; ++i)); do
    local dir="$out/$id-$i"
    mkdir -p "$dir/runtime" "$dir/config" && chmod 700 "$dir/runtime"
    (
      source "$repo/tests/support/x_session.sh"
      zs_x_session "$dir" || { echo setup >"$dir/result"; kill "${ZS_X_PIDS[@]}" 2>/dev/null; exit; }
      export XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" ZS_REGISTRY_FILE="$dir/registry"
      export ZS_PORT_MAP="$dir/ports"; : >"$ZS_PORT_MAP"
      "$build/$prog" >"$dir/prog.out" 2>&1 &
      local pid=$! until=$((SECONDS + 20)) r=fail
      while [ "$SECONDS" -lt "$until" ]; do
        if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then r=ok; break; fi
        kill -0 "$pid" 2>/dev/null || { r=exited; break; }
        sleep 0.1
      done
      echo "$r" >"$dir/result"
      if [ "$r" = fail ]; then
        xwininfo -root -tree >"$dir/tree.txt" 2>&1
        # KEEP=1: the failed program stays up a while for a closer look (its pid and display in the folder).
        [ -n "${KEEP:-}" ] && { echo "$pid $DISPLAY" >"$dir/keep"; sleep 600; }
      fi
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
      kill "${ZS_X_PIDS[@]}" 2>/dev/null; wait 2>/dev/null
    )
    [ "$(cat "$dir/result")" = ok ] && rm -rf "$dir"
  done
}
for ((l = 0; l < loops; ++l)); do one_loop "$l" & done
wait
total=$((loops * runs))
failed=$(cat "$out"/*/result 2>/dev/null | grep -c '^fail$')
other=$(cat "$out"/*/result 2>/dev/null | grep -vc '^fail$')
echo "failed $failed of $total (other problems: $other) logs: $out"
