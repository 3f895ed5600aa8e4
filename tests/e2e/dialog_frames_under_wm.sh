#!/usr/bin/env bash
# The modal windows under a real window manager (openbox): the parameter dialog,
# a message box and the About box ask for no minimize and no maximize button,
# cannot be maximized or resized (asked to, they keep their size), open centred
# on the window they belong to and hand the keyboard back to it when they close.
# The main window, for contrast, can be maximized. (Openbox itself gives every
# dialog a minimize button whatever the window asks: that one is its policy.)
set -euo pipefail
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

openbox --sm-disable >"$E2E_TMP/openbox.txt" 2>&1 &
E2E_PIDS+=($!)
for ((i = 0; i < 100; i++)); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
wmctrl -m 2>/dev/null | grep -q '^Name: Openbox' || fail "openbox did not start: $(cat "$E2E_TMP/openbox.txt")"

# What the window manager allows on a window, as it announces it.
allowed() {
    xprop -id "$1" _NET_WM_ALLOWED_ACTIONS
}
# The centre of a window's client area, on the screen.
centre() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}
keys() {
    local wid=$1
    shift
    xdotool windowactivate --sync "$wid" 2>/dev/null || true
    xdotool key --delay 100 "$@"
}
gone() {
    for ((i = 0; i < 50; i++)); do e2e_has_window "$1" || return 0; sleep 0.1; done
    fail "the window '$1' did not close"
}
active_is() {
    local want=$1 what=$2 got=
    for ((i = 0; i < 50; i++)); do
        got=$(xdotool getactivewindow 2>/dev/null) || true
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "the keyboard did not go back to $what (active: $got, wanted $want)"
}
# The Motif hints a window gives the window manager: flags, functions, decorations.
motif() {
    xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | tr -d ','
}
size_of() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "${WIDTH}x$HEIGHT"
}
# True when the window's state, as the window manager keeps it, holds the given one.
has_state() {
    grep -q "_NET_WM_STATE_$2\b" <<<"$(xprop -id "$1" _NET_WM_STATE)"
}
# Returns once openbox has handled every request sent before about the window: it
# handles them in order, so when a state asked for afterwards shows (and goes again
# when taken back), the earlier ones are done, whether granted or not.
wm_round_trip() {
    local wid=$1 i
    wmctrl -i -r "$wid" -b add,above
    for ((i = 0; i < 200; i++)); do has_state "$wid" ABOVE && break; sleep 0.05; done
    has_state "$wid" ABOVE || fail "openbox did not answer a request within 10 s"
    wmctrl -i -r "$wid" -b remove,above
    for ((i = 0; i < 200; i++)); do has_state "$wid" ABOVE || return 0; sleep 0.05; done
    fail "openbox did not answer a request within 10 s"
}
# A fixed modal frame, centred on its owner.
check_frame() {
    local wid=$1 owner=$2 name=$3 actions flags functions decorations a b size
    read -r flags functions decorations _ <<<"$(motif "$wid")"
    # Functions: minimize 0x8, maximize 0x10; decorations: minimize 0x20, maximize 0x40.
    [ $((flags & 1)) = 1 ] && [ $((functions & 0x18)) = 0 ] && [ $((decorations & 0x60)) = 0 ] ||
        fail "$name asks for a minimize or maximize button: $(motif "$wid")"
    actions=$(allowed "$wid")
    for bad in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
        grep -q "_NET_WM_ACTION_$bad\b" <<<"$actions" && fail "$name allows $bad: $actions"
    done
    grep -q '_NET_WM_ACTION_CLOSE' <<<"$actions" || fail "$name cannot be closed: $actions"
    grep -q '_NET_WM_ACTION_MOVE' <<<"$actions" || fail "$name cannot be moved: $actions"
    # Asked to grow, it keeps its size.
    size=$(size_of "$wid")
    wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
    xdotool windowsize "$wid" 900 700
    wm_round_trip "$wid"
    [ "$(size_of "$wid")" = "$size" ] || fail "$name changed size from $size to $(size_of "$wid")"
    has_state "$wid" MAXIMIZED_VERT && fail "$name is maximized"
    read -r a b <<<"$(centre "$wid")"
    read -r ox oy <<<"$(centre "$owner")"
    [ $(((a - ox) * (a - ox) + (b - oy) * (b - oy))) -le 2 ] ||
        fail "$name is centred at $a,$b, its owner at $ox,$oy"
    echo "$name: $size, fixed, centred at $a,$b"
}

e2e_start
main=$(e2e_window '^lobu - Lobu1$')
grep -q '_NET_WM_ACTION_MAXIMIZE_HORZ' <<<"$(allowed "$main")" || fail "the main window cannot be maximized"

keys "$main" ctrl+x
dlg=$(e2e_window '^Dialog$')
check_frame "$dlg" "$main" "parameter dialog"

# Bad input: the message box stands over the dialog and returns the keyboard to it.
xdotool type --delay 50 12abc
keys "$dlg" Return
box=$(e2e_window '^lobu$')
check_frame "$box" "$dlg" "message box"
keys "$box" Return
gone '^lobu$'
active_is "$dlg" "the parameter dialog"

keys "$dlg" Escape
gone '^Dialog$'
active_is "$main" "the main window after the parameter dialog"

keys "$main" alt+h a
about=$(e2e_window '^About lobu$')
check_frame "$about" "$main" "About box"
keys "$about" Return
gone '^About lobu$'
active_is "$main" "the main window after the About box"

e2e_exit_program
[ "$E2E_RC" = 0 ] || fail "the program did not end cleanly (exit $E2E_RC)"
echo "dialog frames under openbox: ok"
