#!/usr/bin/env bash
# "/p file" and "/pt file printer driver port" print one page through a real print
# server (a private cupsd with a PDF queue, reachable only through a local socket),
# and end the program; a printer that does not exist gives "Could not start print job.".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/session.bash"
e2e_session "$@"

# The print server runs for this script only; its state stays out of the scratch home.
# Its filters run as the print system's own user, so the folder must be open to it.
LOBU_CUPS_DIR=$(mktemp -d /tmp/lobu-cups.XXXXXX)
chmod 755 "$LOBU_CUPS_DIR"
export LOBU_CUPS_DIR
e2e_extra_cleanup() {
    bash "$here/lib/cups.sh" stop
    rm -rf "$LOBU_CUPS_DIR"
}
eval "$(bash "$here/lib/cups.sh" start 2>/dev/null)"
outdir=$(bash "$here/lib/cups.sh" outdir)
mkdir -p "$outdir"

# The PDFs the queue has written so far.
# Each with its time of change: the queue's job numbers start at 1 with every private
# server, so a page can come back under the name an earlier run's page had.
pdfs() { find "$outdir" -maxdepth 1 -name '*.pdf' -printf '%p\t%T@\n' | sort; }

# Waits for the queue to drain and prints a PDF that is not in the list $1.
new_pdf() {
    local before=$1 i f
    for ((i = 0; i < 300; i++)); do
        if [ -z "$(lpstat -o PDF 2>/dev/null)" ]; then
            f=$(pdfs | grep -vxF -f <(printf '%s\n' "$before" | sed '/^$/d') | head -1 | cut -f1 || true)
            if [ -n "$f" ]; then
                echo "$f"
                return 0
            fi
        fi
        sleep 0.1
    done
    return 1
}

# Settings the program writes back otherwise than it finds them: the printed file
# goes to the top of the list and an unusable preview page count is dropped.
seed_settings() {
    mkdir -p "$(dirname "$E2E_INI")"
    printf '[Recent%%20File%%20List]\nFile1=/x/kept\n\n[Settings]\nPreviewPages=7\n' >"$E2E_INI"
}

# Waits for the program to end, failing if its main window ever shows meanwhile
# (a message box would keep it from ending).
wait_exit_hidden() {
    local i state
    for ((i = 0; i < 600; i++)); do
        e2e_has_window '^lobu - ' && fail "lobu $*: the main window showed"
        state=$(ps -o stat= -p "$E2E_PID" 2>/dev/null || true)
        if [ -z "$state" ] || [[ $state == Z* ]]; then
            e2e_wait_exit 5
            return 0
        fi
        sleep 0.1
    done
    fail "lobu $*: did not end within 60 s"
}

# One page; the fresh experiment's status line in black at the page's left, under
# the window's empty plotting area scaled to the printable width, and nothing else.
check_page() {
    local pdf=$1 pages dark box
    pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
    [ "$pages" = 1 ] || fail "$pdf has $pages pages"
    pdftoppm -png -r 150 -singlefile "$pdf" "$E2E_TMP/page" 2>/dev/null
    dark=$(convert "$E2E_TMP/page.png" -colorspace Gray -threshold 50% -negate -format '%[fx:mean*w*h]' info:)
    [ "${dark%.*}" -gt 20 ] || fail "no status line on the page ($dark dark pixels)"
    # Black text on white: no pixel of the page has a colour.
    local colour
    colour=$(convert "$E2E_TMP/page.png" -colorspace HSL -channel G -separate +channel -format '%[fx:maxima]' info:)
    awk -v s="$colour" 'BEGIN { exit !(s < 0.2) }' || fail "coloured pixels on a fresh experiment's page (saturation $colour)"
    # What is dark is one line of text (less than an inch high) from the printable
    # area's left edge, below the top third of an inch.
    box=$(convert "$E2E_TMP/page.png" -colorspace Gray -threshold 50% -trim -format '%h %X %Y' info:)
    read -r h x y <<<"${box//+/}"
    [ "$h" -lt 150 ] && [ "$x" -lt 60 ] && [ "$y" -gt 50 ] || fail "the page's drawing is not its status line: $box"
    echo "page ok: $dark dark pixels, the line at $box"
}

doc=$E2E_TMP/home/drawing
: >"$doc"
cd "$E2E_TMP/home"

for args in "/p drawing" "/pt drawing PDF driver port" "-pt drawing PDF"; do
    before=$(pdfs)
    seed_settings
    # shellcheck disable=SC2086
    e2e_start $args
    wait_exit_hidden "$args"
    [ "$E2E_RC" = 0 ] || fail "lobu $args: exit $E2E_RC; stderr: $(cat "$E2E_TMP/err.txt")"
    pdf=$(new_pdf "$before") || fail "lobu $args: no PDF arrived; stderr: $(cat "$E2E_TMP/err.txt"); jobs: $(lpstat -W all -o PDF)"
    check_page "$pdf"
    rm -f "$pdf"
    # The settings were written back as the run ends: the printed file on top.
    [ "$(e2e_setting 'Recent%20File%20List' File1)" = "$doc" ] || fail "lobu $args: recent files $(cat "$E2E_INI")"
    [ "$(e2e_setting 'Recent%20File%20List' File2)" = /x/kept ] || fail "lobu $args: recent files $(cat "$E2E_INI")"
    [ -z "$(e2e_setting Settings PreviewPages)" ] || fail "lobu $args: settings not written back: $(cat "$E2E_INI")"
    echo "lobu $args: ok"
done

# A printer that does not exist: the message, then the program ends, nothing printed.
before=$(pdfs)
e2e_start /pt drawing NoSuchPrinter driver port
wid=$(e2e_window '^lobu$' 30)
text=$(e2e_box_text "$wid")
grep -qx 'Could not start print job.' <<<"$text" || fail "unexpected message: $text"
e2e_dismiss "$wid"
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "a missing printer: exit $E2E_RC"
# Settled: the program has ended and the queue holds no job, so any page is written.
for ((i = 0; i < 100; i++)); do [ -z "$(lpstat -o 2>/dev/null)" ] && break; sleep 0.1; done
[ -z "$(lpstat -o 2>/dev/null)" ] || fail "jobs still queued: $(lpstat -o)"
[ "$(pdfs)" = "$before" ] || fail "a page was printed to a missing printer"
echo "PASS"
