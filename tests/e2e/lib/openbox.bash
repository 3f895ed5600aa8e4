# Debian's openbox as the window manager of the current X display, for tests that
# run the program as users have it, under a window manager. Needs DISPLAY; stands
# alone, so any script can source it:
#   source tests/e2e/lib/openbox.bash
#   openbox_start || exit 1   # sets E2E_WM_PID
#   ...
#   openbox_stop

# Starts openbox with its packaged configuration and no session manager, and waits
# up to 20 s until it manages the display. Its output goes to $1 (default: discarded).
openbox_start() {
    local log=${1:-/dev/null} i
    if [ -n "${E2E_WM_PID:-}" ]; then
        echo "openbox_start: openbox already runs (pid $E2E_WM_PID)" >&2
        return 1
    fi
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$log" 2>&1 &
    E2E_WM_PID=$!
    for ((i = 0; i < 200; i++)); do
        if wmctrl -m 2>/dev/null | grep -qx 'Name: Openbox'; then
            return 0
        fi
        if ! kill -0 "$E2E_WM_PID" 2>/dev/null; then
            echo "openbox_start: openbox ended at start-up" >&2
            E2E_WM_PID=
            return 1
        fi
        sleep 0.1
    done
    echo "openbox_start: openbox did not take the display within 20 s" >&2
    openbox_stop
    return 1
}

# Ends the openbox this shell started, and waits for it.
openbox_stop() {
    [ -n "${E2E_WM_PID:-}" ] || return 0
    kill "$E2E_WM_PID" 2>/dev/null || true
    wait "$E2E_WM_PID" 2>/dev/null || true
    E2E_WM_PID=
}
