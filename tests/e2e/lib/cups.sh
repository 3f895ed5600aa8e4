#!/usr/bin/env bash
# A private print server for the tests: a cupsd of our own with one PDF queue
# ("PDF", Debian's cups-pdf, the default destination), reachable only through a
# local socket. It never listens on the network, browses or shares, and leaves
# the system's own CUPS configuration and any running cupsd alone.
#
#   eval "$(bash tests/e2e/lib/cups.sh start)"   # starts it (if needed), prints CUPS_SERVER=...
#   bash tests/e2e/lib/cups.sh stop              # stops the cupsd that start launched
#   bash tests/e2e/lib/cups.sh outdir            # the folder where cups-pdf writes the pages
#
# State lives in $LOBU_CUPS_DIR (default /tmp/lobu-cups-$UID). The filters run as the
# user "lp": every folder on the way there must be open to it (not under a 0700 one).
set -euo pipefail

dir=${LOBU_CUPS_DIR:-/tmp/lobu-cups-$(id -u)}
sock=$dir/cups.sock

running() {
    [ -S "$sock" ] && CUPS_SERVER=$sock lpstat -r 2>/dev/null | grep -q 'is running'
}

write_config() {
    mkdir -p "$dir"/{spool/tmp,cache,state,log}
    chmod 755 "$dir"
    cat >"$dir/cupsd.conf" <<CONF
LogLevel warn
# The local socket only: no TCP port, so nothing can reach another host.
Listen $sock
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
SystemGroup root lpadmin
FileDevice No
CONF
    chmod 644 "$dir/cupsd.conf" "$dir/cups-files.conf"
}

start() {
    if ! running; then
        [ -x /usr/sbin/cupsd ] || { echo "cups.sh: cupsd is not installed (run tools/setup.sh)" >&2; exit 1; }
        write_config
        rm -f "$sock"
        setsid /usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
            </dev/null >"$dir/log/cupsd.out" 2>&1 &
        echo $! >"$dir/cupsd.pid"
        for _ in $(seq 100); do
            running && break
            sleep 0.1
        done
        if ! running; then
            echo "cups.sh: cupsd did not start; see $dir/log" >&2
            cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
            exit 1
        fi
    fi
    if ! CUPS_SERVER=$sock lpstat -p PDF >/dev/null 2>&1; then
        CUPS_SERVER=$sock lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
            -o printer-is-shared=false
    fi
    CUPS_SERVER=$sock lpadmin -d PDF
    echo "export CUPS_SERVER=$sock"
}

stop() {
    [ -f "$dir/cupsd.pid" ] || return 0
    local pid
    pid=$(cat "$dir/cupsd.pid")
    # Only the cupsd this script launched, and only while it still is that process.
    if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "-c $dir/cupsd.conf"; then
        kill "$pid"
        for _ in $(seq 50); do
            [ -d "/proc/$pid" ] || break
            sleep 0.1
        done
    fi
    rm -f "$dir/cupsd.pid" "$sock"
}

# cups-pdf writes into the PDF folder of the job owner's home as the user database knows it.
outdir() {
    echo "$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
}

case ${1:-} in
start) start ;;
stop) stop ;;
outdir) outdir ;;
*)
    echo "usage: cups.sh start|stop|outdir" >&2
    exit 2
    ;;
esac
