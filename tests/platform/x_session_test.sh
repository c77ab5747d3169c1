#!/usr/bin/env bash
# x_session_test.sh: the private X session the window-manager tests share (tests/support/x_session.sh). Its server
# keeps its state when its last client leaves: a server that reset itself then would drop a client connecting
# meanwhile, as openbox did when a probe came and went before it ("Failed to open the display").
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_test.sh"
zs_test_dir zs-x-session

zs_x_session "$ZS_TEST_DIR" 640x480x24 || zs_fail "no X session"
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || zs_fail "no window manager named on the root window"
# The window manager leaves: no client stays on the server.
kill "${ZS_X_PIDS[1]}"
wait "${ZS_X_PIDS[1]}" 2>/dev/null
# A client marks the root window and leaves, the last one to go; the next client still finds the mark (a reset
# deletes the root window's properties before the server takes the next client).
xprop -root -f ZS_X_SESSION_MARK 8s -set ZS_X_SESSION_MARK kept || zs_fail "cannot reach the server"
xprop -root ZS_X_SESSION_MARK | grep -q '"kept"' || zs_fail "the server reset itself when its last client left"
kill -0 "${ZS_X_PIDS[0]}" 2>/dev/null || zs_fail "the server ended"
echo "PASS: the X session's server keeps its state when its last client leaves"
