#!/usr/bin/env bash
# screens.sh [program...]: builds the six programs and their simulators (only those targets), starts each program
# against its simulated device in an invisible X screen with a window manager, walks the pages and dialogs a user
# can reach, and writes PNG screenshots into build/screens/<program>/ (ZS_SCREENS_DIR names another folder).
# Programs: utility setup orvex orvexce viewer viewer-ppc (default: all six).
set -euo pipefail
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(utility setup orvex orvexce viewer viewer-ppc)
source "$(dirname "$0")/sims.sh"
screens=${ZS_SCREENS_DIR:-$zs_root/build/screens}

zs_build ZarvoLoggerUtility tarnel Setup Orvex OrvexCE OrvexViewer OrvexViewerPPC logger-sim receiver-sim orvexce_fit_tests
zs_start_x
x_pids=${#zs_pids[@]}

app_pid=""
main=""
out=""
frame=-frame

# start PROGRAM-PATH SHOTS-FOLDER: starts the program and waits for its first window.
start() {
  out="$screens/$2"
  rm -rf "$out"
  mkdir -p "$out"
  "$1" > "$out/output.txt" 2>&1 &
  app_pid=$!
  zs_pids+=("$app_pid")
  main=$(zs_wait_window "$app_pid" 60) || { echo "screens: $(basename "$1") showed no window" >&2; exit 1; }
  xdotool windowactivate --sync "$main" 2>/dev/null || true
}

# stop: ends the program (the window manager's close, then a signal when it is still there).
stop() {
  xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}

# shot NAME [WINDOW]: lets the window paint, then writes NAME.png (with the window manager's frame on the desktop).
shot() {
  sleep 0.8
  timeout 20 import $frame -window "${2:-$main}" "$out/$1.png" 2>/dev/null || echo "screens: no shot $1" >&2
  echo "  $out/$1.png"
}

# screen_shot NAME: the whole screen trimmed to what is shown (a menu open over its window).
screen_shot() {
  sleep 0.8
  timeout 20 import -window root png:- 2>/dev/null | convert - -trim +repage "$out/$1.png" || echo "screens: no shot $1" >&2
  echo "  $out/$1.png"
}

# new_window [KNOWN...]: a visible window of the program that is not the main one nor among KNOWN (up to 20 s).
new_window() {
  local w
  for _ in $(seq 1 200); do
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
      [ "$w" = "$main" ] && continue
      [[ " $* " == *" $w "* ]] && continue
      # Menus and tooltips going away are not dialogs.
      xwininfo -id "$w" -all 2>/dev/null | grep -q 'Override Redirect State: yes' && continue
      echo "$w"
      return 0
    done
    sleep 0.1
  done
  return 1
}

# gone WINDOW: waits until the window is no longer shown.
gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
}

# click [WINDOW] X Y: a left click at client coordinates.
click() {
  if [ $# = 3 ]; then xdotool mousemove --window "$1" "$2" "$3" click 1; else xdotool mousemove --window "$main" "$1" "$2" click 1; fi
  sleep 0.3
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }

# A dialog opened by a click or a key: its shot, then it is closed with Escape (or the given key).
dialog() {
  local name=$1 close=${2:-Escape} d
  if d=$(new_window); then
    shot "$name" "$d"
    xdotool windowactivate --sync "$d" 2>/dev/null || true
    key "$close"
    gone "$d"
  else
    echo "screens: no dialog for $name" >&2
  fi
}

utility() {
  zs_private_env 1
  zs_firmware_files
  zs_start_logger
  start "$zs_dir/logger/app/ZarvoLoggerUtility" ZarvoLoggerUtility
  local tabs_y=80
  shot 01-device-setting
  click 57 $tabs_y; click 243 $tabs_y; shot 02-track-log-format
  click 338 $tabs_y; shot 03-track-log-photo
  click 131 219; dialog 04-photo-combine-setting
  click 468 $tabs_y; shot 05-firmware
  click 57 $tabs_y
  # The system menu (a right click on the dialog) holds "About".
  xdotool mousemove --window "$main" 300 380 click 3; sleep 0.5
  shot 06-system-menu "$(new_window || echo "$main")"
  key a; dialog 07-about
  click 276 133; sleep 3; shot 08-auto-detect
  local d
  d=$(new_window || true); [ -n "$d" ] && { shot 08-auto-detect-result "$d"; key Return; gone "$d"; }
  click 374 133; sleep 2; shot 09-connected
  click 145 $tabs_y; shot 10-track-log-setting
  click 243 $tabs_y; shot 11-track-log-format-connected
  click 338 $tabs_y; shot 12-track-log-photo-connected
  # "Upload": the "Transform to File" dialog, its folder browser, then the download and its file status.
  click 145 $tabs_y; click 374 264
  local transform browse status
  transform=$(new_window) && shot 13-transform-to-file "$transform"
  mkdir -p "$zs_work/tracks"
  click "$transform" 168 40
  browse=$(new_window "$transform") && shot 14-browse-for-folder "$browse"
  xdotool type --delay 10 "$zs_work/tracks"; key Return; gone "$browse"
  shot 15-transform-to-file-chosen "$transform"
  click "$transform" 52 175
  status=$(new_window) && {
    for _ in $(seq 1 300); do [ -n "$(ls "$zs_work/tracks"/*Waypoints.kml 2>/dev/null)" ] && break; sleep 0.1; done
    sleep 2   # the conversions after the last file, then "OK" is enabled
    shot 16-track-log-file-status "$status"
    xdotool windowactivate --sync "$status" 2>/dev/null || true
    key Return; gone "$status"
    shot 17-upload-done
  }
  click 57 $tabs_y; click 374 133; sleep 1; shot 18-disconnected
  # The firmware update through the flash library, with the agent, scatter file and image the run command lays out.
  click 468 $tabs_y; click 396 231
  local choose d
  if choose=$(new_window); then
    shot 19-firmware-file-dialog "$choose"
    xdotool type --delay 10 "$zs_dir/firmware/T580_sim.bin"; key Return; gone "$choose"
  fi
  shot 20-firmware-chosen
  click 325 263
  for i in 1 2 3; do
    d=$(new_window) || break
    shot "2$i-firmware-message-$i" "$d"
    xdotool windowactivate --sync "$d" 2>/dev/null || true
    key Return; gone "$d"
  done
  shot 24-firmware-done
  stop
}

setup() {
  zs_private_env 1
  zs_setup_data
  start "$zs_dir/launcher/Setup" Setup
  shot 01-launcher
  click 244 169; sleep 0.5; shot 02-after-utility-installer
  click 244 119; sleep 0.5; shot 03-after-driver-installer
  click 244 219; for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  stop
}

orvex() {
  zs_private_env 1
  zs_start_receiver
  start "$zs_dir/receiver/desktop/Orvex" Orvex
  shot 01-status-closed
  click 245 388; sleep 3; shot 02-status-open
  click 43 11; shot 03-about
  click 24 11
  key ctrl+alt+w; shot 04-ctrl-alt-w-tcp-link
  key ctrl+alt+w; shot 05-ctrl-alt-w-serial-again
  key ctrl+alt+s; shot 06-ctrl-alt-s-pages
  click 71 11; shot 07-setup
  click 121 11; shot 08-channel
  click 171 11; shot 09-test
  click 215 11; shot 10-about
  click 25 11; click 245 388; sleep 1; shot 11-status-closed-again
  stop
}

orvexce() {
  zs_private_env 1
  zs_start_receiver
  frame=""
  start "$zs_dir/receiver/handheld/OrvexCE" OrvexCE
  shot 01-status
  click 169 259; sleep 4; shot 02-status-open
  click 65 282; shot 03-about
  click 202 208; sleep 2; shot 04-about-firmware-queried
  click 23 282; click 169 259; sleep 1; shot 05-status-closed
  stop
  frame=-frame
  # The tab view offers only two of the seven pages: the fit test lays out every page on the device screen (and
  # the landscape ones on a desktop screen), each drop-down showing its widest item, and writes them here.
  ZS_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen "$zs_dir/tests/shell/orvexce_fit_tests" > "$out/pages.txt" 2>&1 ||
    echo "screens: the fit test failed (see $out/pages.txt)" >&2
  ls "$out"/page-*.png | sed 's/^/  /'
}

viewer() {
  zs_private_env 1
  zs_start_receiver
  start "$zs_dir/viewer/app/OrvexViewer" OrvexViewer
  shot 01-main
  click 75 89; local scan
  if scan=$(new_window); then
    shot 02-scan "$scan"
    sleep 8   # nine ports, each at its baud rates
    shot 03-scan-completed "$scan"
    xdotool windowactivate --sync "$scan" 2>/dev/null || true
    key Return; gone "$scan"
  fi
  shot 04-after-scan
  click 175 89; sleep 4; shot 05-open
  click 17 8; screen_shot 06-file-menu; key Escape
  click 54 8; screen_shot 07-help-menu; key Down Return
  dialog 08-about
  stop
}

viewer_ppc() {
  zs_private_env 1
  zs_start_receiver
  frame=""
  start "$zs_dir/viewer/app/OrvexViewerPPC" OrvexViewerPPC
  shot 01-setup
  click 81 282; shot 02-gps-status-closed
  click 20 282
  click 75 96; sleep 1; shot 03-scan
  sleep 10; shot 04-scan-finished
  click 219 37; shot 05-after-scan
  click 174 96; sleep 4; shot 06-open
  click 81 282; sleep 1; shot 07-gps-status
  click 20 282
  click 30 307; screen_shot 08-tools-menu; key Escape
  key ctrl+a; sleep 0.5; shot 09-ctrl-a-about
  click 217 309; shot 10-after-about   # About's Done lies at its bottom right
  key ctrl+q
  for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  stop
  frame=-frame
}

for p in "${programs[@]}"; do
  case $p in
    utility) echo "ZarvoLoggerUtility:"; utility ;;
    setup) echo "Setup:"; setup ;;
    orvex) echo "Orvex:"; orvex ;;
    orvexce) echo "OrvexCE:"; orvexce ;;
    viewer) echo "OrvexViewer:"; viewer ;;
    viewer-ppc) echo "OrvexViewerPPC:"; viewer_ppc ;;
    *) echo "screens.sh: unknown program '$p'" >&2; exit 2 ;;
  esac
  # Each program's simulators end with it, and are waited for: a simulator takes its port out of the map as it
  # ends, and the next program's simulator must not have put the same COM number in before that.
  for pid in "${zs_pids[@]:$x_pids}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${zs_pids[@]:$x_pids}"; do wait "$pid" 2>/dev/null || true; done
  zs_pids=("${zs_pids[@]:0:$x_pids}")
done
echo "Screenshots in $screens"
