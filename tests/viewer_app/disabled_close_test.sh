#!/usr/bin/env bash
# disabled_close_test.sh VIEWER: the real viewer under a window manager (openbox on Xvfb). While a modal window is up
# over its main window (About, the scan, the message box of a port that cannot be opened), a click on the main
# window's close box does nothing: the program still runs, its window and the modal window stay. Once the modal
# window has ended, the same click closes the program, with status 0. Every wait is bounded.
set -euo pipefail
viewer=$1
source "$(dirname "${BASH_SOURCE[0]}")/viewer_session.sh"
viewer_session zs-viewer-disabled-close

shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# name | title of the modal window | how the user opens it | the key that ends it
cases=(
  "About|^About$|key alt+slash|Return"
  "scan|^GPS Scanning$|click 76 90|Return"
  "message box|^Gps Viewer$|click 176 90|Return"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name title open end <<<"$entry"
  viewer_start "$viewer"
  # A key or click that reaches the window before the program serves it is lost: again until the window is up.
  for ((try = 0; try < 6; try++)); do
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    case $open in
      key*) xdotool key --clearmodifiers "${open#key }" ;;
      click*) read -r x y <<<"${open#click }"; viewer_clicks "$x" "$y" ;;
    esac
    zs_wait_for 15 shown "$title" && break
  done
  shown "$title" || zs_fail "$name: it did not open"
  modal=$(xdotool search --onlyvisible --name "$title" | head -n1)

  close_box "$window"
  # Once the window manager has answered a later request, it has sent the close: the program reads it before the
  # key below.
  zs_wm_awake $((SECONDS + 60)) || zs_fail "$name: the window manager does not answer"

  xdotool windowactivate --sync "$modal" key "$end" >/dev/null 2>&1 || true
  zs_wait_for 60 eval '! shown "$title"' || zs_fail "$name: $end did not end it"
  zs_ended "$viewer_pid" && zs_fail "$name: the viewer ended with its modal window"
  viewable "$window" || zs_fail "$name: the viewer's window went with its modal window"

  close_box "$window"
  zs_wait_end "$viewer_pid" 30 || zs_fail "$name: a close after the modal window did not end the viewer"
  status=0
  wait "$viewer_pid" || status=$?
  [ "$status" = 0 ] || { cat "$ZS_TEST_DIR/viewer.log" >&2; zs_fail "$name: exit status $status"; }
  echo "$name: the close under it did nothing; the close after it ended the viewer with status 0"
done
