# Shared by the end-to-end scripts: a private X display, a scratch home and
# configuration folder, and ways to find, drive and end the program's windows.
# Source it after setting LOBU to the program's path.

# Runs the calling script again inside its own X server, once.
e2e_under_xvfb() {
    if [ -z "${LOBU_E2E_INNER:-}" ]; then
        export LOBU_E2E_INNER=1
        # The search for a free display starts at a random number: scripts started
        # together elsewhere on the machine would otherwise race for the same one.
        exec xvfb-run -a -n $((100 + RANDOM % 5000)) -s "-screen 0 ${E2E_SCREEN:-1280x800}x24" bash "$0" "$@"
    fi
}

# The prologue the windowed scripts share, called with the script's arguments (the
# program, then lobu-run where the test is given it): the script again under its own
# X server, LOBU and RUN as absolute paths (a script may change folders), a scratch
# home, and the window manager E2E_WM names (none when it is unset).
e2e_session() {
    e2e_under_xvfb "$@"
    LOBU=$(realpath "$1")
    RUN=${2:+$(realpath "$2")}
    e2e_scratch_home
    e2e_window_manager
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
    if declare -F openbox_stop >/dev/null; then
        openbox_stop
    fi
    # E2E_KEEP=DIR keeps a script's screenshots for a person to look at.
    if [ -n "${E2E_KEEP:-}" ]; then
        cp "$E2E_TMP"/*.png "$E2E_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$E2E_TMP"
}

# With E2E_WM=openbox, the display gets Debian's openbox as its window manager
# (after e2e_scratch_home); otherwise it stays a bare X server.
e2e_window_manager() {
    case "${E2E_WM:-}" in
    "") ;;
    openbox)
        source "$(dirname "${BASH_SOURCE[0]}")/openbox.bash"
        openbox_start "$E2E_TMP/openbox.log" || fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
        ;;
    *) fail "unknown window manager '$E2E_WM'" ;;
    esac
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
    [ -n "$wid" ] || fail "no window titled like '$pattern' (stderr: $(cat "$E2E_TMP/err.txt" 2>/dev/null); windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' '|'))"
    echo "$wid"
}

# True when a visible window matching the pattern exists right now.
e2e_has_window() {
    [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]
}

# Keys through the X test extension, as the keyboard sends them (events sent to a
# window directly lose their text). E2E_KEY_DELAY: milliseconds between keys.
e2e_press() {
    xdotool key --delay "${E2E_KEY_DELAY:-150}" "$@"
}

# Text typed through the X test extension into whatever has the keyboard.
e2e_type() {
    xdotool type --delay 50 "$1"
}

# Gives a window the keyboard: through the window manager when one runs, else directly.
e2e_focus() {
    if [ -n "${E2E_WM_PID:-}" ]; then
        xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowactivate "$1"
    else
        xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    fi
}

# Sends keys to a window after giving it the keyboard.
e2e_keys() {
    local wid=$1
    shift
    e2e_focus "$wid"
    e2e_press "$@"
}

# The window that has the keyboard (the top-level window holding the focus).
e2e_focused() {
    xdotool getwindowfocus 2>/dev/null || true
}

# Waits up to the given seconds until the window has the keyboard by itself.
e2e_wait_focus() {
    local wid=$1 what=$2 seconds=${3:-10} i
    for ((i = 0; i < seconds * 10; i++)); do
        [ "$(e2e_focused)" = "$wid" ] && return 0
        sleep 0.1
    done
    local f
    f=$(e2e_focused)
    fail "$what does not have the keyboard (it is on window $f, '$(xdotool getwindowname "$f" 2>/dev/null)', $(xprop -id "$f" WM_CLASS WM_TRANSIENT_FOR 2>/dev/null | tr '\n' ' '))"
}

# Waits up to the given seconds until no visible window matches the pattern.
e2e_wait_gone() {
    local pattern=$1 what=$2 seconds=${3:-10} i
    for ((i = 0; i < seconds * 10; i++)); do
        e2e_has_window "$pattern" || return 0
        sleep 0.1
    done
    fail "$what"
}

# Waits until the program sits idle in its event loop (the main thread blocked in
# poll, no processor time spent for a while): everything sent before has been handled.
e2e_wait_idle() {
    local seconds=${1:-20} i quiet=0 prev= now wchan
    for ((i = 0; i < seconds * 10; i++)); do
        wchan=$(cat "/proc/$E2E_PID/task/$E2E_PID/wchan" 2>/dev/null || true)
        now=$(awk '{ print $14 + $15 }' "/proc/$E2E_PID/stat" 2>/dev/null || true)
        [ -n "$now" ] || fail "the program ended while it should run"
        if [[ $wchan == *poll* ]] && [ "$now" = "$prev" ]; then
            ((++quiet >= 5)) && return 0
        else
            quiet=0
        fi
        prev=$now
        sleep 0.1
    done
    fail "the program did not fall idle within $seconds s"
}

# A positive sign that the window has handled every key sent before: the About box
# opens from the Help menu (so no other modal window was in the way) and closes.
e2e_sync() {
    local wid=$1 about
    e2e_keys "$wid" alt+h a
    about=$(e2e_window '^About lobu$' 20)
    e2e_keys "$about" Escape
    e2e_wait_gone '^About lobu$' "the About box did not close"
}

# A picture of a window (default: the whole screen) as E2E_TMP/NAME.png; with
# LOBU_SHOTS set to a folder, a copy goes there too.
e2e_shot() {
    local name=$1 wid=${2:-root}
    if [ "$wid" = root ]; then
        import -window root "$E2E_TMP/$name.png"
    else
        import -window "$wid" "$E2E_TMP/$name.png"
    fi
    if [ -n "${LOBU_SHOTS:-}" ]; then
        cp "$E2E_TMP/$name.png" "$LOBU_SHOTS/$name.png"
    fi
}

# True when two pictures taken by e2e_shot are the same pixel for pixel.
e2e_same() {
    [ "$(compare -metric AE "$E2E_TMP/$1.png" "$E2E_TMP/$2.png" null: 2>&1)" = 0 ]
}

# Takes pictures of a window until one differs from the picture named by the third
# argument and the next is the same as it (the window changed and is painted), up to
# the given seconds. The picture is kept under the second argument's name.
e2e_shot_changed() {
    local wid=$1 name=$2 from=$3 seconds=${4:-20} i
    for ((i = 0; i < seconds * 5; i++)); do
        e2e_shot "$name" "$wid"
        if ! e2e_same "$from" "$name"; then
            sleep 0.2
            e2e_shot "$name.again" "$wid"
            e2e_same "$name" "$name.again" && return 0
        fi
        sleep 0.2
    done
    return 1
}

# Takes pictures of a window until two in a row are the same (its painting done).
e2e_shot_stable() {
    local wid=$1 name=$2 seconds=${3:-20} i
    e2e_shot "$name" "$wid"
    for ((i = 0; i < seconds * 5; i++)); do
        sleep 0.2
        e2e_shot "$name.again" "$wid"
        e2e_same "$name" "$name.again" && return 0
        mv "$E2E_TMP/$name.again.png" "$E2E_TMP/$name.png"
    done
    fail "the window kept changing: $name"
}

# Waits up to the given seconds until the window's title is the text.
e2e_wait_title() {
    local wid=$1 title=$2 what=$3 seconds=${4:-10} i
    for ((i = 0; i < seconds * 10; i++)); do
        [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$title" ] && return 0
        sleep 0.1
    done
    fail "$what: title '$(xdotool getwindowname "$wid" 2>/dev/null)', not '$title'"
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

# What Ctrl+C in a window copies: a field's selected text, a message box's texts.
# A marker goes into the clipboard first, so an earlier copy is not taken for it.
e2e_copied() {
    local wid=$1 i text=
    printf 'e2e-marker' | xclip -selection clipboard -i
    e2e_keys "$wid" ctrl+c
    for ((i = 0; i < 50; i++)); do
        text=$(timeout 5 xclip -selection clipboard -o 2>/dev/null) || true
        [ -n "$text" ] && [ "$text" != e2e-marker ] && break
        text=
        sleep 0.1
    done
    printf '%s' "$text"
}

# The text of an open message box: the box copies its caption and text on Ctrl+C.
e2e_box_text() {
    local text
    text=$(e2e_copied "$1")
    [ -n "$text" ] || fail "could not read the message box's text"
    printf '%s\n' "$text"
}

# Closes a message box with Enter; the program may end at once, taking the window along.
e2e_dismiss() {
    e2e_keys "$1" Return 2>/dev/null || true
}
