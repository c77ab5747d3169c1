#!/usr/bin/env bash
# with_wm.sh COMMAND...: runs COMMAND on a private X server (Xvfb) under a real window manager (openbox), as a
# user's desktop runs the programs, with the toolkit on X (xcb). The server and the window manager end with it.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_test.sh"
zs_test_dir zs-with-wm
zs_x_session "$ZS_TEST_DIR" || { echo "with_wm.sh: no X session" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb
# On X the toolkit talks to the session bus, whose library keeps memory that no name of a function tells apart: leaks
# are checked by the same code's runs offscreen, memory errors here as there.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$@"
