#!/usr/bin/env bash
# run.sh [utility|setup|orvex|orvexce|viewer|viewer-ppc] [--check]: builds only what the program needs, starts its
# simulated device and then the program. Without a display the program runs in an invisible Xvfb screen.
# --check: starts it in an invisible screen, waits for its window, closes it and says whether all went well.
set -euo pipefail
mode=utility
check=""
for a in "$@"; do
  case $a in
    --check) check=1 ;;
    -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    utility|setup|orvex|orvexce|viewer|viewer-ppc) mode=$a ;;
    *) echo "run.sh: unknown program '$a' (utility, setup, orvex, orvexce, viewer or viewer-ppc)" >&2; exit 2 ;;
  esac
done
source "$(dirname "$0")/sims.sh"

case $mode in
  utility)
    zs_build ZarvoLoggerUtility tarnel logger-sim
    app="$zs_dir/logger/app/ZarvoLoggerUtility" ;;
  setup)
    zs_build Setup
    app="$zs_dir/launcher/Setup" ;;
  orvex)
    zs_build Orvex receiver-sim siggen-sim
    app="$zs_dir/receiver/desktop/Orvex" ;;
  orvexce)
    zs_build OrvexCE receiver-sim
    app="$zs_dir/receiver/handheld/OrvexCE" ;;
  viewer)
    zs_build OrvexViewer receiver-sim
    app="$zs_dir/viewer/app/OrvexViewer" ;;
  viewer-ppc)
    zs_build OrvexViewerPPC receiver-sim
    app="$zs_dir/viewer/app/OrvexViewerPPC" ;;
esac

zs_private_env "$check"
case $mode in
  utility)
    zs_firmware_files
    zs_start_logger
    echo "On \"Device Setting\" press \"Connect\"; \"Upload\" on \"Track Log Setting\" downloads the tracks."
    echo "Firmware: a download agent and scat.txt lie beside the program; try the image $zs_dir/firmware/T580_sim.bin." ;;
  setup)
    zs_setup_data
    echo "The Data folder beside the launcher holds two stub installers; its buttons start them." ;;
  orvex)
    zs_start_receiver
    # The TCP link's simulator, when the port is free (the check needs only the window).
    [ -n "$check" ] || zs_try_sim receiver-sim --tcp 7005 --plain || echo "TCP port 7005 is taken: the TCP link has no simulator."
    echo "Press \"Open\" (COM1). Ctrl+Alt+W: the TCP link (127.0.0.1, 7005) instead; Ctrl+Alt+S: the Setup, Channel and Test pages." ;;
  orvexce)
    zs_start_receiver
    echo "Press \"Open\" (COM1) on the status page." ;;
  viewer)
    zs_start_receiver
    echo "The viewer scans the ports and finds the receiver on COM1." ;;
  viewer-ppc)
    zs_start_receiver
    echo "The viewer scans the ports and finds the receiver on COM1. Ctrl+A: About; Ctrl+Q: quit." ;;
esac

if [ -n "$check" ]; then
  zs_start_x
  "$app" > "$zs_work/app.out" 2>&1 &
  pid=$!
  zs_pids+=("$pid")
  if ! win=$(zs_wait_window "$pid" 60); then
    echo "run.sh $mode: no window of $(basename "$app") appeared" >&2
    cat "$zs_work/app.out" >&2
    exit 1
  fi
  echo "run.sh $mode: window \"$(xdotool getwindowname "$win")\" of $(basename "$app") is up"
  # Every simulator started is still running beside it.
  for p in "${zs_pids[@]}"; do kill -0 "$p" 2>/dev/null || { echo "run.sh $mode: a simulator ended" >&2; exit 1; }; done
  exit 0
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$app"
else
  echo "No display: the program runs in an invisible Xvfb screen, so no window appears here."
  echo "To see it, run this script where a display is, or log in with 'ssh -X' first. Stop it with Ctrl+C."
  zs_start_x
  "$app"
fi
