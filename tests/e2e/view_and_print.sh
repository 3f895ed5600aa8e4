#!/usr/bin/env bash
# The experiment window as a user sees it, and Ctrl+P on a real print queue:
# the picture changes with Ctrl+X and each Ctrl+C, and the printed page carries
# the same blue links and black marks at its top-left corner.
# Usage: view_and_print.sh <lobu> <lobu-run>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/session.bash"
e2e_session "$@"

# A print server of our own for this run, with its PDF queue as the default. Its
# filters run as another user, so its folder is not inside the private scratch.
export LOBU_CUPS_DIR=$(mktemp -d /tmp/lobu-cups-e2e.XXXXXX)
chmod 755 "$LOBU_CUPS_DIR"
eval "$(bash "$HERE/lib/cups.sh" start)"
OUTDIR=$(bash "$HERE/lib/cups.sh" outdir)
mkdir -p "$OUTDIR"
BEFORE=$(ls "$OUTDIR")
e2e_extra_cleanup() {
    bash "$HERE/lib/cups.sh" stop || true
    rm -rf "$LOBU_CUPS_DIR"
    # Only the pages this run printed.
    local f
    for f in $(ls "$OUTDIR" 2>/dev/null); do
        grep -qxF "$f" <<<"$BEFORE" || rm -f "$OUTDIR/$f"
    done
}
new_pages() { ls "$OUTDIR" | grep -vxF -f <(printf '%s\n' "$BEFORE" | sed '/^$/d') || true; }

# Pixels of exactly one colour in a picture.
count() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:; }

e2e_start
WID=$(e2e_window '^lobu - Lobu1$')
e2e_keys "$WID" Escape
e2e_shot_stable "$WID" empty
[ "$(count "$E2E_TMP/empty.png" 'rgb(0,0,200)')" -eq 0 ] || fail "links before any experiment"

e2e_keys "$WID" ctrl+x
DLG=$(e2e_window '^Dialog$' 10)
e2e_keys "$DLG" Return
e2e_wait_gone '^Dialog$' "the parameter dialog stayed open"
e2e_shot_changed "$WID" points empty || fail "Ctrl+X: the window did not show the new points"
[ "$(count "$E2E_TMP/points.png" 'rgb(0,0,200)')" -eq 0 ] || fail "links before the first step"

prev=points
for n in 1 2 3; do
    e2e_keys "$WID" ctrl+c
    e2e_shot_changed "$WID" "step$n" "$prev" || fail "Ctrl+C number $n: the window did not change"
    prev=step$n
done
blue=$(count "$E2E_TMP/step3.png" 'rgb(0,0,200)')
[ "$blue" -gt 200 ] || fail "after three steps only $blue link pixels"

# Ctrl+P: the print dialog on the default queue; Enter prints one page.
e2e_keys "$WID" ctrl+p
PDLG=$(e2e_window '^Print' 10)
e2e_wait_focus "$PDLG" "the print dialog"
e2e_press Return
page=
for ((i = 0; i < 150; i++)); do
    page=$(new_pages | head -1)
    [ -n "$page" ] && ! CUPS_SERVER=$CUPS_SERVER lpstat -o 2>/dev/null | grep -q . && break
    sleep 0.2
done
[ -n "$page" ] || fail "Ctrl+P printed nothing into $OUTDIR"
e2e_wait_focus "$WID" "the main window after printing"
for ((i = 0; i < 50; i++)); do pdfinfo "$OUTDIR/$page" >/dev/null 2>&1 && break; sleep 0.1; done
pdfinfo "$OUTDIR/$page" | grep -Eq '^Pages: +1$' || fail "the job has not exactly one page"
# The picture fills the page's printable width (A4 less its margins of 10 points),
# with its links and marks, from the printable area's top.
# (cups-pdf writes the text as Type 3 glyphs, about which pdftoppm grumbles.)
pdftoppm -png -r 100 -aa no -aaVector no -singlefile "$OUTDIR/$page" "$E2E_TMP/page" 2>/dev/null
convert "$E2E_TMP/page.png" -fx 'b > 0.6 && r < 0.3 && g < 0.3 ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info: \
    >"$E2E_TMP/pageblue"
[ "$(cat "$E2E_TMP/pageblue")" -gt 50 ] || fail "no blue links on the page"
convert "$E2E_TMP/page.png" -fx 'r < 0.3 && g < 0.3 && b < 0.3 ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info: \
    >"$E2E_TMP/pageblack"
[ "$(cat "$E2E_TMP/pageblack")" -gt 50 ] || fail "no black marks on the page"
read -r pw bw bx by <<<"$(convert "$E2E_TMP/page.png" -format '%w ' -write info: -threshold 90% -trim -format '%w %X %Y' info: | tr -d '+')"
printable=$((pw - 2 * 14))
[ $((bw * 100)) -ge $((printable * 80)) ] || fail "the picture spans $bw of the printable $printable pixels"
[ "$by" -lt 40 ] || fail "the picture starts $by pixels down the page"

# Ctrl+P and Escape: nothing printed.
count_pages=$(new_pages | wc -l)
e2e_keys "$WID" ctrl+p
PDLG=$(e2e_window '^Print' 10)
e2e_wait_focus "$PDLG" "the print dialog, opened again"
e2e_press Escape
e2e_wait_gone '^Print' "Escape did not close the print dialog"
e2e_wait_focus "$WID" "the main window after the print dialog"
# Settled: the window handled every key, and the print server's queue is empty, so
# a job, had one started, would have left its page.
e2e_sync "$WID"
for ((i = 0; i < 100; i++)); do
    CUPS_SERVER=$CUPS_SERVER lpstat -o 2>/dev/null | grep -q . || break
    sleep 0.2
done
CUPS_SERVER=$CUPS_SERVER lpstat -o 2>/dev/null | grep -q . && fail "the print queue did not drain"
[ "$(new_pages | wc -l)" -eq "$count_pages" ] || fail "a cancelled print dialog printed"

e2e_keys "$WID" alt+f x
e2e_wait_exit 20
rc=$E2E_RC
[ "$rc" = 0 ] || fail "exit code $rc"
echo "ok"
