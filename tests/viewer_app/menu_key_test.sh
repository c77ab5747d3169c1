#!/usr/bin/env bash
# menu_key_test.sh VIEWER: the real viewer under a window manager (openbox on Xvfb), its menu bar reached by the
# keyboard as on Windows. F10 selects the bar (its "File" shows highlighted), Escape leaves it (the highlight goes and
# the keyboard is back on the port box, which Down then changes); F10 and then Down, or Enter, opens "File" with Exit
# highlighted, and Enter chooses Exit: the program ends with status 0. While About is up F10 reaches no bar: Down
# and Enter go to About, whose OK ends it, and the viewer's bar still shows nothing selected. Every wait is bounded.
set -euo pipefail
viewer=$1
source "$(dirname "${BASH_SOURCE[0]}")/viewer_session.sh"
viewer_session zs-viewer-menu-key

# What the user sees of the bar's "File" and of the port box, grabbed from the screen.
grab() {
  local crop=$1 out=$2
  import -window "$window" -crop "$crop" +repage "$out" 2>/dev/null
}
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != 0 ]; }
file_item=40x20+0+0
port_box=100x26+80+25
# Until two grabs in a row agree: the window has been painted.
settled() {
  grab "$1" "$ZS_TEST_DIR/a.png" && grab "$1" "$2" && ! differ "$ZS_TEST_DIR/a.png" "$2"
}
looks_unlike() { grab "$1" "$ZS_TEST_DIR/now.png" && differ "$ZS_TEST_DIR/now.png" "$2"; }
looks_like() { grab "$1" "$ZS_TEST_DIR/now.png" && ! differ "$ZS_TEST_DIR/now.png" "$2"; }
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# Starts the viewer, active and painted, with the look of its bar's "File" in $ZS_TEST_DIR/file.png.
start() {
  viewer_start "$viewer"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  zs_wait_for 30 settled "$file_item" "$ZS_TEST_DIR/file.png" || zs_fail "$1: the window did not settle"
}

# Enter on the open "File" chooses Exit: the viewer ends with status 0.
ends_by_exit() {
  xdotool key Return
  zs_wait_end "$viewer_pid" 30 || zs_fail "$1: Exit was not chosen"
  local status=0
  wait "$viewer_pid" || status=$?
  [ "$status" = 0 ] || { cat "$ZS_TEST_DIR/viewer.log" >&2; zs_fail "$1: exit status $status"; }
}

# F10, then Escape, then the key that opens the menu.
for open in Down Return; do
  start "F10 and $open"
  xdotool key F10
  zs_wait_for 60 looks_unlike "$file_item" "$ZS_TEST_DIR/file.png" || zs_fail "F10 did not select the menu bar"
  zs_wait_for 30 settled "$port_box" "$ZS_TEST_DIR/port.png" || zs_fail "the port box did not settle"
  xdotool key Escape
  zs_wait_for 30 looks_like "$file_item" "$ZS_TEST_DIR/file.png" || zs_fail "Escape did not leave the menu bar"
  xdotool key Down
  zs_wait_for 30 looks_unlike "$port_box" "$ZS_TEST_DIR/port.png" ||
    zs_fail "after Escape the keyboard was not back on the port box"
  xdotool key F10
  zs_wait_for 60 looks_unlike "$file_item" "$ZS_TEST_DIR/file.png" || zs_fail "F10 did not select the bar again"
  xdotool key "$open"
  ends_by_exit "F10 and $open"
  echo "F10 selected the bar, Escape left it, F10 and $open opened File, Enter chose Exit: status 0"
done

# Under About.
start "under About"
for ((try = 0; try < 6; try++)); do
  xdotool key --clearmodifiers alt+slash
  zs_wait_for 15 shown '^About$' && break
done
shown '^About$' || zs_fail "About did not open"
about=$(xdotool search --onlyvisible --name '^About$' | head -n1)
xdotool windowactivate --sync "$about" >/dev/null 2>&1 || true
xdotool key F10 Down Return
zs_wait_for 60 eval '! shown "^About$"' || zs_fail "Enter did not reach About after F10"
zs_ended "$viewer_pid" && zs_fail "the keys under About chose the viewer's Exit"
looks_like "$file_item" "$ZS_TEST_DIR/file.png" || zs_fail "F10 under About selected the viewer's menu bar"
# Afterwards the bar takes F10 again.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key F10
zs_wait_for 60 looks_unlike "$file_item" "$ZS_TEST_DIR/file.png" || zs_fail "F10 did not select the bar after About"
xdotool key Down
ends_by_exit "after About"
echo "under About F10 reached no bar; afterwards F10, Down and Enter chose Exit: status 0"
