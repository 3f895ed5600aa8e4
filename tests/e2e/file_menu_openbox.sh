#!/usr/bin/env bash
# The File menu's file and print commands with real keys under openbox: Ctrl+Shift+S
# asks for a new name even once the experiment has one, and writes the same experiment
# there; File > Save As... does too; File > Print Preview opens the preview.
# Usage: file_menu_openbox.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox E2E_SCREEN=${E2E_SCREEN:-1280x720}
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

"$RUN" --seed 2026 --width 420 --height 300 --points 500 --steps 2 --save "$E2E_TMP/start.lobu" >/dev/null ||
    fail "lobu-run could not store the experiment"
e2e_start "$E2E_TMP/start.lobu"
WID=$(e2e_window '^lobu - start.lobu$' 60)
e2e_wait_focus "$WID" "the main window at start-up"

# Saves under a new name through the Save As dialog the keys given open.
save_as() {
    local name=$1 dlg
    shift
    e2e_press "$@"
    dlg=$(e2e_window '^Save As$' 10)
    e2e_wait_focus "$dlg" "the Save As dialog ($*)"
    e2e_press ctrl+a
    e2e_type "$E2E_TMP/$name"
    e2e_press Return
    e2e_wait_title "$WID" "lobu - $name" "after Save As by $*"
    # The same experiment; only the area is the window's own.
    cmp <(grep -v '^# area ' "$E2E_TMP/start.lobu") <(grep -v '^# area ' "$E2E_TMP/$name") ||
        fail "Save As by $* wrote another experiment"
}
save_as keys.lobu ctrl+shift+s
save_as menu.lobu alt+f v

e2e_press alt+f w
# The preview carries the application's title, as its message boxes do; it is told
# from them by its size.
PREVIEW=$(e2e_window '^lobu$' 20)
e2e_wait_focus "$PREVIEW" "the print preview"
eval "$(xdotool getwindowgeometry --shell "$PREVIEW")"
[ "$WIDTH" -ge 500 ] && [ "$HEIGHT" -ge 400 ] || fail "a small window ${WIDTH}x$HEIGHT, not the print preview"
e2e_shot_stable root preview
e2e_press Escape
e2e_wait_gone '^lobu$' "the print preview did not close"
e2e_wait_focus "$WID" "the main window after the preview"

e2e_press alt+f
e2e_shot_stable root file-menu
e2e_press Escape Escape

e2e_press alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo ok
