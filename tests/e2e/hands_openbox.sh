#!/usr/bin/env bash
# Points and entries by hand with the real mouse under openbox: clicks in an empty
# new experiment add points exactly where they were clicked (the pixel's middle,
# read back from a save), a drag sprays more, Shift+click removes the nearest;
# clicks place entries in the empty codebook, a drag moves exactly the entry
# grabbed; Undo takes each back, one at a time; the saved edits continue in
# lobu-run as the window's own next step.
# Usage: hands_openbox.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox E2E_SCREEN=${E2E_SCREEN:-1280x720}
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

e2e_start
WID=$(e2e_window '^lobu - Lobu1$' 60)
e2e_wait_focus "$WID" "the main window at start-up"
eval "$(xdotool getwindowgeometry --shell "$WID")"
# A place well inside the document window's plotting area.
X0=$((X + 200)) Y0=$((Y + 160))

n=0
save() { # saves to $E2E_TMP/$1.lobu
    n=$((n + 1))
    e2e_press ctrl+shift+s
    local dlg
    dlg=$(e2e_window '^Save As$' 10)
    e2e_wait_focus "$dlg" "the Save As dialog"
    e2e_press ctrl+a
    e2e_type "$E2E_TMP/$1.lobu"
    e2e_press Return
    e2e_wait_gone '^Save As$' "the Save As dialog did not close"
    sleep 0.3
}
click() { # x y [button]
    xdotool mousemove --sync "$1" "$2" click "${3:-1}"
    sleep 0.3
}
points() { grep -E '^[-0-9]' "$1"; }
entries() { sed -n 's/^# codebook //p' "$1"; }

e2e_press alt+e h
click "$X0" "$Y0"
click $((X0 + 37)) "$Y0"
click "$X0" $((Y0 + 23))
e2e_wait_idle
e2e_shot_stable root hand-points
save p3
[ "$(points "$E2E_TMP/p3.lobu" | wc -l)" -eq 3 ] || fail "three clicks, not three points: $(points "$E2E_TMP/p3.lobu")"
read -r px py < <(points "$E2E_TMP/p3.lobu" | head -1 | tr ',' ' ')
awk -v x="$px" -v y="$py" 'BEGIN { exit !(x - int(x) == 0.5 && y - int(y) == 0.5) }' ||
    fail "a point is not at a pixel's middle: $px $py"
want=$(printf '%s,%s\n%s,%s\n%s,%s' "$px" "$py" "$(awk -v v="$px" 'BEGIN{print v+37}')" "$py" \
    "$px" "$(awk -v v="$py" 'BEGIN{print v-23}')")
[ "$(points "$E2E_TMP/p3.lobu")" = "$want" ] ||
    fail "the points are not where they were clicked: $(points "$E2E_TMP/p3.lobu" | tr '\n' ' ') (want $(echo "$want" | tr '\n' ' '))"

# A drag sprays points along its path; Shift+click takes the nearest away.
xdotool mousemove --sync $((X0 + 100)) $((Y0 + 60)) mousedown 1
for i in $(seq 1 10); do xdotool mousemove --sync $((X0 + 100 + 8 * i)) $((Y0 + 60)); done
xdotool mouseup 1
sleep 0.3
save sprayed
sprayed=$(points "$E2E_TMP/sprayed.lobu" | wc -l)
[ "$sprayed" -ge 10 ] && [ "$sprayed" -le 14 ] || fail "a drag of 80 pixels sprayed $((sprayed - 3)) points"
xdotool keydown shift
click $((X0 + 37)) $((Y0 + 1))
xdotool keyup shift
save removed
[ "$(points "$E2E_TMP/removed.lobu" | wc -l)" -eq $((sprayed - 1)) ] || fail "Shift+click removed no point"
points "$E2E_TMP/removed.lobu" | grep -qx "$(echo "$want" | sed -n 2p)" && fail "Shift+click removed another point"

# Entries: two clicks place them in the empty codebook, a drag moves the first.
e2e_press alt+e d
click $((X0 + 10)) $((Y0 + 5))
click $((X0 + 120)) $((Y0 + 40))
save e2
[ "$(entries "$E2E_TMP/e2.lobu" | wc -l)" -eq 2 ] || fail "two clicks, not two entries"
xdotool mousemove --sync $((X0 + 10)) $((Y0 + 5)) mousedown 1
for i in 1 2 3 4 5; do xdotool mousemove --sync $((X0 + 10 + 8 * i)) $((Y0 + 5 + 6 * i)); done
sleep 0.3
e2e_shot dragging || true # the held button may keep the grab from it
xdotool mouseup 1
sleep 0.3
save dragged
read -r ax ay < <(entries "$E2E_TMP/e2.lobu" | head -1)
read -r bx by < <(entries "$E2E_TMP/dragged.lobu" | head -1)
awk -v a="$ax" -v b="$bx" -v c="$ay" -v d="$by" 'BEGIN { exit !(b - a == 40 && c - d == 30) }' ||
    fail "the dragged entry moved from $ax $ay to $bx $by, not by (40, -30)"
[ "$(entries "$E2E_TMP/e2.lobu" | sed -n 2p)" = "$(entries "$E2E_TMP/dragged.lobu" | sed -n 2p)" ] ||
    fail "the other entry moved"
e2e_shot_stable root dragged

# The window's next step, and lobu-run's from the saved edits, are one.
"$RUN" --input "$E2E_TMP/dragged.lobu" --steps 1 --save "$E2E_TMP/run-step.lobu" >/dev/null || fail "lobu-run refused the edits"
e2e_press ctrl+c
e2e_wait_idle
save window-step
cmp "$E2E_TMP/window-step.lobu" "$E2E_TMP/run-step.lobu" || fail "the window's step after the edits differs from lobu-run's"

# Undo: the step, the drag, each entry, the removal, the spray, each click.
e2e_press ctrl+z
save u1
cmp -s "$E2E_TMP/u1.lobu" "$E2E_TMP/dragged.lobu" || fail "Undo did not take the step back"
e2e_press ctrl+z
save u2
cmp -s "$E2E_TMP/u2.lobu" "$E2E_TMP/e2.lobu" || fail "Undo did not take the drag back"
e2e_press ctrl+z ctrl+z
save u3
cmp -s "$E2E_TMP/u3.lobu" "$E2E_TMP/removed.lobu" || fail "Undo did not take the entries back"
e2e_press ctrl+z
save u4
cmp -s "$E2E_TMP/u4.lobu" "$E2E_TMP/sprayed.lobu" || fail "Undo did not put the removed point back"
e2e_press ctrl+z
save u5
cmp -s "$E2E_TMP/u5.lobu" "$E2E_TMP/p3.lobu" || fail "Undo did not take the spray back"
e2e_press ctrl+z
save u6
[ "$(points "$E2E_TMP/u6.lobu" | wc -l)" -eq 2 ] || fail "Undo did not take the last click back"

e2e_press alt+f x
sleep 0.5
# Closing may ask about the edits: the document was changed by hand.
if e2e_has_window '^lobu$'; then e2e_press n; fi
e2e_wait_exit 20
echo ok
