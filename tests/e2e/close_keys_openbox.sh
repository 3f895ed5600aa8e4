#!/usr/bin/env bash
# Ctrl+F4 under openbox, with real keys: it closes the active document window as
# its close box does, wherever the keyboard is in the main window (on X11 Qt gives
# a document window only Ctrl+W of its own).
# Usage: close_keys_openbox.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

e2e_start
WID=$(e2e_window '^lobu - Lobu1$' 60)
e2e_wait_focus "$WID" "the main window at start-up"
e2e_press ctrl+n
e2e_wait_title "$WID" "lobu - Lobu2" "Ctrl+N"
e2e_press ctrl+F4
e2e_wait_title "$WID" "lobu - Lobu1" "Ctrl+F4 on the second window"
# With the keyboard on the main window's toolbar, not in a document window.
xdotool mousemove --window "$WID" 200 60 click 1
e2e_press ctrl+F4
e2e_wait_title "$WID" "lobu" "Ctrl+F4 on the last window"
# The keys still work without a document window.
e2e_press ctrl+n
e2e_wait_title "$WID" "lobu - Lobu3" "Ctrl+N after closing"
e2e_press alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo ok
