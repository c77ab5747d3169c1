# Sourced by run.sh and screens.sh: builds only the targets asked for, and starts the simulators the programs talk
# to. Everything started is stopped and the scratch folder removed when the calling script ends.
#   ZS_BUILD_DIR  a build folder to use instead of build/normal
#   ZS_NO_BUILD   set: use the programs already built there (the suite's own check runs this way)

zs_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zs_dir=${ZS_BUILD_DIR:-$zs_root/build/normal}
zs_work=$(mktemp -d "${TMPDIR:-/tmp}/zs-run-XXXXXX")
zs_pids=()
# zs_x_session, for zs_start_x.
source "$zs_root/tests/support/x_session.sh"

zs_cleanup() {
  local p
  for p in "${zs_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${zs_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$zs_work"
}
trap zs_cleanup EXIT
trap 'exit 130' INT TERM

# zs_build TARGET...: configures once (a configured folder is only built), then builds the targets named. The
# build shows its progress: on a terminal one line counting the steps, elsewhere a line every tenth of the way;
# warnings and errors pass through as the compiler wrote them.
zs_build() {
  [ -n "${ZS_NO_BUILD:-}" ] && return 0
  if [ ! -f "$zs_dir/CMakeCache.txt" ] || [ ! -f "$zs_dir/build.ninja" ]; then
    echo "configuring $zs_dir (first start only)"
    if ! cmake -S "$zs_root" -B "$zs_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$zs_work/configure.log"; then
      cat "$zs_work/configure.log" >&2
      echo "the configuration failed" >&2
      exit 1
    fi
  fi
  echo "building $* (the first start takes a few minutes)"
  NINJA_STATUS="[%f/%t] " cmake --build "$zs_dir" --target "$@" 2>&1 | zs_progress
  [ "${PIPESTATUS[0]}" = 0 ] || { echo "the build failed" >&2; exit 1; }
}

# Ninja's "[done/total] step" lines become a count of steps; every other line is passed on as it is.
zs_progress() {
  local line tty="" shown=-1 open="" step total tenth
  [ -t 1 ] && tty=1
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      step=${BASH_REMATCH[1]}
      total=${BASH_REMATCH[2]}
      # Ninja's own check of the build files before the build proper (step 0) is no progress.
      [ "$step" = 0 ] && continue
      if [ -n "$tty" ]; then
        printf '\r  %d of %d steps done (%d%%)' "$step" "$total" $((step * 100 / total))
        open=1
      else
        tenth=$((step * 10 / total))
        if [ "$tenth" != "$shown" ]; then
          shown=$tenth
          echo "  $step of $total steps done ($((step * 100 / total))%)"
        fi
      fi
    else
      [ -n "$open" ] && { echo; open=""; }
      printf '%s\n' "$line"
    fi
  done
  [ -n "$open" ] && echo
  return 0
}

# A private port map (only the simulators' ports: an empty device tree), window list, registry and settings.
zs_private_env() {
  export ZS_PORT_MAP="$zs_work/ports"
  : > "$ZS_PORT_MAP"
  mkdir -p "$zs_work/sys/class/tty"
  export ZS_SYSFS_ROOT="$zs_work/sys"
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ -n "${1:-}" ]; then
    mkdir -p -m 700 "$zs_work/runtime"
    export XDG_RUNTIME_DIR="$zs_work/runtime"
  fi
  if [ -n "${1:-}" ]; then
    export ZS_REGISTRY_FILE="$zs_work/registry"
    export XDG_CONFIG_HOME="$zs_work/config"
  fi
}

# zs_start_sim NAME ARGS...: starts tools/NAME with the private map; waits until it has printed its port.
zs_start_sim() { zs_try_sim "$@" || exit 1; }

# zs_try_sim NAME ARGS...: the same, but says why and returns 1 when the simulator cannot start.
zs_try_sim() {
  local name=$1
  shift
  local out="$zs_work/$name.out"
  "$zs_dir/tools/$name" --map "$ZS_PORT_MAP" "$@" > "$out" 2> "$zs_work/$name.err" &
  local pid=$!
  zs_pids+=("$pid")
  for _ in $(seq 1 200); do
    [ -s "$out" ] && { echo "Simulated device ($name) on $(head -1 "$out")"; return 0; }
    kill -0 "$pid" 2>/dev/null || { cat "$zs_work/$name.err" >&2; return 1; }
    sleep 0.05
  done
  echo "$name did not start" >&2
  return 1
}

# The logger's simulator on COM3 (a CP210x bridge): three tracks of a morning walk, an hour apart, with waypoints.
zs_start_logger() {
  zs_start_sim logger-sim --com 3 --user walker \
    --memory "log 600 step 5 track-every 200 waypoint-every 97 lat 25.03 lon 121.56 alt 12"
}

# The receiver's simulator on COM1, the port every receiver program offers first.
zs_start_receiver() {
  zs_start_sim receiver-sim --com 1 --plain "$@"
}

# Beside the utility: a download agent and a scatter file (the flash library only needs them readable), and a
# firmware image the image check and the simulated logger accept (body, then its CRC-32, low byte first).
zs_firmware_files() {
  local app="$zs_dir/logger/app"
  [ -f "$app/DA_SIM.bin" ] || printf 'download agent for the simulated logger\n' > "$app/DA_SIM.bin"
  [ -f "$app/scat.txt" ] || printf 'ROM 0x00000000\n' > "$app/scat.txt"
  mkdir -p "$zs_dir/firmware"
  python3 - "$zs_dir/firmware/T580_sim.bin" <<'EOF'
import struct, sys, zlib
body = bytes((i * 7 + 3) & 0xFF for i in range(64 * 1024))
open(sys.argv[1], "wb").write(body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF))
EOF
}

# The medium's Data folder beside the launcher: two stub installers, executable files that only say they ran.
zs_setup_data() {
  local data="$zs_dir/launcher/Data" name
  mkdir -p "$data"
  for name in ZarvoLoggerUtilitySetup.exe CP210x_VCP_Win2K_XP.exe; do
    printf '#!/bin/sh\necho "stub installer %s started"\n' "$name" > "$data/$name"
    chmod 755 "$data/$name"
  done
}

# zs_start_x: an invisible X screen with a window manager, for a machine without a display (or for checks).
zs_start_x() {
  local ok=0
  zs_x_session "$zs_work" 1280x1024x24 && ok=1
  zs_pids+=("${ZS_X_PIDS[@]}")
  [ "$ok" = 1 ] || exit 1
  export QT_QPA_PLATFORM=xcb
}

# zs_wait_window PID [SECONDS]: prints the id of the first visible top-level window of the process.
zs_wait_window() {
  local pid=$1 tries=$(( ${2:-30} * 10 )) w
  for _ in $(seq 1 "$tries"); do
    w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
