# Shared by the end-to-end scripts: a private X display, a scratch home and
# configuration folder, and ways to find, drive and end the program's windows.
# Source it after setting LOBU to the program's path.

# Runs the calling script again inside its own X server, once.
e2e_under_xvfb() {
    if [ -z "${LOBU_E2E_INNER:-}" ]; then
        export LOBU_E2E_INNER=1
        exec xvfb-run -a -s '-screen 0 1280x800x24' bash "$0" "$@"
    fi
}

# A scratch HOME and XDG_CONFIG_HOME, removed when the script ends.
e2e_scratch_home() {
    E2E_TMP=$(mktemp -d)
    export HOME=$E2E_TMP/home XDG_CONFIG_HOME=$E2E_TMP/config XDG_RUNTIME_DIR=$E2E_TMP/run
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    E2E_INI="$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/lobu.ini"
    E2E_PIDS=()
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    if declare -F e2e_extra_cleanup >/dev/null; then
        e2e_extra_cleanup
    fi
    rm -rf "$E2E_TMP"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts the program in the background with the given arguments; sets E2E_PID.
e2e_start() {
    "$LOBU" "$@" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
}

# Prints the id of the first visible window whose title matches the pattern, waiting
# up to the given seconds; fails when none shows.
e2e_window() {
    local pattern=$1 seconds=${2:-20} wid
    wid=$(timeout "$seconds" xdotool search --sync --onlyvisible --name "$pattern" 2>/dev/null | head -1) || true
    [ -n "$wid" ] || fail "no window titled like '$pattern' (stderr: $(cat "$E2E_TMP/err.txt" 2>/dev/null))"
    echo "$wid"
}

# True when a visible window matching the pattern exists right now.
e2e_has_window() {
    [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]
}

# Sends keys to a window after giving it the keyboard focus (there is no window manager).
e2e_keys() {
    local wid=$1
    shift
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key --window "$wid" --delay 150 "$@"
}

# Waits up to the given seconds for the program to end; its exit code goes to E2E_RC.
# (Not in a subshell: only this shell can reap the program.)
e2e_wait_exit() {
    local seconds=${1:-20} i state
    for ((i = 0; i < seconds * 10; i++)); do
        state=$(ps -o stat= -p "$E2E_PID" 2>/dev/null || true)
        if [ -z "$state" ] || [[ $state == Z* ]]; then
            E2E_RC=0
            wait "$E2E_PID" || E2E_RC=$?
            return 0
        fi
        sleep 0.1
    done
    fail "the program did not end within $seconds s"
}

# Ends the program as a user does: File, Exit.
e2e_exit_program() {
    local wid
    wid=$(e2e_window '^lobu')
    # The last key may reach a window that is already gone; the exit is what counts.
    e2e_keys "$wid" alt+f x 2>/dev/null || true
    e2e_wait_exit 20
}

# The value of one setting as stored in the settings file, or nothing.
e2e_setting() {
    local section=$1 key=$2
    [ -f "$E2E_INI" ] || return 0
    awk -v sec="[$section]" -v key="$key" '
        /^\[/ { insec = ($0 == sec); next }
        insec && index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "$E2E_INI"
}

# The text of an open message box: the box copies its caption and text on Ctrl+C.
e2e_box_text() {
    local wid=$1 i text
    for ((i = 0; i < 20; i++)); do
        e2e_keys "$wid" ctrl+c
        text=$(timeout 5 xclip -selection clipboard -o 2>/dev/null) || true
        if [ -n "$text" ]; then
            printf '%s\n' "$text"
            return 0
        fi
        sleep 0.2
    done
    fail "could not read the message box's text"
}

# Closes a message box with Enter; the program may end at once, taking the window along.
e2e_dismiss() {
    e2e_keys "$1" Return 2>/dev/null || true
}
