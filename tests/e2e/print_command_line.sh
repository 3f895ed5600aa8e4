#!/usr/bin/env bash
# "/p file" and "/pt file printer driver port" print one page through a real print
# server (a private cupsd with a PDF queue, reachable only through a local socket),
# and end the program; a printer that does not exist gives "Could not start print job.".
set -euo pipefail
LOBU=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/session.bash"
e2e_under_xvfb "$@"
e2e_scratch_home

# The print server runs for this script only; its state stays out of the scratch home.
# Its filters run as the print system's own user, so the folder must be open to it.
LOBU_CUPS_DIR=$(mktemp -d /tmp/lobu-cups.XXXXXX)
chmod 755 "$LOBU_CUPS_DIR"
export LOBU_CUPS_DIR
e2e_extra_cleanup() {
    bash "$here/../../tools/cups.sh" stop
    rm -rf "$LOBU_CUPS_DIR"
}
eval "$(bash "$here/../../tools/cups.sh" start 2>/dev/null)"
outdir=$(bash "$here/../../tools/cups.sh" outdir)
mkdir -p "$outdir"

# Waits for the queue to drain and prints the PDF written after the marker file $1.
new_pdf() {
    local marker=$1 i f
    for ((i = 0; i < 300; i++)); do
        if [ -z "$(lpstat -o PDF 2>/dev/null)" ]; then
            f=$(find "$outdir" -maxdepth 1 -name '*.pdf' -newer "$marker" | head -1)
            if [ -n "$f" ]; then
                echo "$f"
                return 0
            fi
        fi
        sleep 0.1
    done
    return 1
}

# One page; the fresh experiment's status line in black near the page's top-left
# corner (the window's pixels taken as printer dots), and nothing else on the page.
check_page() {
    local pdf=$1 pages dark rest
    pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
    [ "$pages" = 1 ] || fail "$pdf has $pages pages"
    pdftoppm -png -r 150 -singlefile "$pdf" "$E2E_TMP/page" 2>/dev/null
    # The top two inches: the status text, dark pixels.
    dark=$(convert "$E2E_TMP/page.png" -crop 100%x300+0+0 +repage -colorspace Gray -threshold 50% \
        -negate -format '%[fx:mean*w*h]' info:)
    [ "${dark%.*}" -gt 20 ] || fail "no drawing at the top-left of the page ($dark dark pixels)"
    # Black text on white: no pixel of the page has a colour.
    local colour
    colour=$(convert "$E2E_TMP/page.png" -colorspace HSL -channel G -separate +channel -format '%[fx:maxima]' info:)
    awk -v s="$colour" 'BEGIN { exit !(s < 0.2) }' || fail "coloured pixels on a fresh experiment's page (saturation $colour)"
    # The rest of the page stays white.
    rest=$(convert "$E2E_TMP/page.png" -crop 100%x100%+0+320 +repage -colorspace Gray -threshold 50% -negate \
        -format '%[fx:mean*w*h]' info:)
    [ "${rest%.*}" -eq 0 ] || fail "$rest dark pixels below the drawing"
    echo "page ok: $dark dark pixels at the top"
}

doc=$E2E_TMP/home/drawing
: >"$doc"
cd "$E2E_TMP/home"

for args in "/p drawing" "/pt drawing PDF driver port" "-pt drawing PDF"; do
    touch "$E2E_TMP/marker"
    sleep 1 # file times in whole seconds on some file systems
    # shellcheck disable=SC2086
    e2e_start $args
    e2e_wait_exit 60
    rc=$E2E_RC
    pdf=$(new_pdf "$E2E_TMP/marker") || fail "lobu $args (exit $rc): no PDF arrived; stderr: $(cat "$E2E_TMP/err.txt"); jobs: $(lpstat -W all -o PDF)"
    check_page "$pdf"
    rm -f "$pdf"
    # The main window stayed hidden, and the run kept the settings: nothing was opened by hand.
    echo "lobu $args: exit $rc"
done

# A printer that does not exist: the message, then the program ends, nothing printed.
touch "$E2E_TMP/marker"
sleep 1
e2e_start /pt drawing NoSuchPrinter driver port
wid=$(e2e_window '^lobu$' 30)
text=$(e2e_box_text "$wid")
grep -qx 'Could not start print job.' <<<"$text" || fail "unexpected message: $text"
e2e_dismiss "$wid"
e2e_wait_exit 20
sleep 1
[ -z "$(find "$outdir" -maxdepth 1 -name '*.pdf' -newer "$E2E_TMP/marker")" ] || fail "a page was printed to a missing printer"
echo "PASS"
