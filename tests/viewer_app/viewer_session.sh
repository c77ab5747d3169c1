# Sourced (bash) by the tests of the real desktop viewer under a window manager (openbox on Xvfb).
#
# viewer_session PREFIX: the test's folder ($ZS_TEST_DIR, see shell_test.sh), an X session of its own, and a private
# port map, sysfs root and runtime folder in the environment the viewer starts with.
# viewer_start VIEWER: starts the viewer ($viewer_pid, its output in $ZS_TEST_DIR/viewer.log) and waits for its window
# ($window).
# viewer_clicks X Y: a click at (X, Y) of the viewer's window (its menu bar is the first 20 pixels).
# close_box WINDOW: a click on the close button the window manager draws at the right end of WINDOW's title bar, the
# user's close.
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_test.sh"
# On X the toolkit talks to the session bus, whose library keeps memory that no name of a function tells apart: leaks
# are checked by the same code's runs offscreen, memory errors here as there.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

viewer_session() {
  zs_test_dir "$1"
  zs_x_session "$ZS_TEST_DIR" || zs_fail "no X session"
  mkdir -p "$ZS_TEST_DIR/run" "$ZS_TEST_DIR/sys/class/tty"
  chmod 700 "$ZS_TEST_DIR/run"
  export ZS_PORT_MAP="$ZS_TEST_DIR/ports" ZS_SYSFS_ROOT="$ZS_TEST_DIR/sys" XDG_RUNTIME_DIR="$ZS_TEST_DIR/run"
  export QT_QPA_PLATFORM=xcb
}

viewer_start() {
  "$1" >"$ZS_TEST_DIR/viewer.log" 2>&1 &
  viewer_pid=$!
  ZS_TEST_PIDS+=("$viewer_pid")
  window=$(timeout 60 xdotool search --sync --name '^Orvex viewer$' | head -n1) || zs_fail "no viewer window"
  [ -n "$window" ] || zs_fail "no viewer window"
}

viewer_clicks() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

close_box() {
  local x y w
  x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
  w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
  # openbox's title bar is 20 pixels high above the window, its close button the last 14 pixels or so of it.
  xdotool mousemove --sync $((x + w - 10)) $((y - 10)) click 1
}
