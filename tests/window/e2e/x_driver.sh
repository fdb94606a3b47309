# What the end-to-end roads share, sourced by each: its own X server, a scratch folder, and the
# driver's steps of a user at the real program, by xdotool. The road sets `road` and `program`.

# Runs the road again inside xvfb-run, on a display number from its own range of 20, so that
# roads run side by side never pick the same one.
in_own_x_server() {
    local first=$1
    shift
    if [[ -z ${ZELUMBAR_ROAD_IN_XVFB:-} ]]; then
        export ZELUMBAR_ROAD_IN_XVFB=1
        exec xvfb-run -a -n $((first + RANDOM % 20)) -s "-screen 0 1024x768x24" "$@"
    fi
}

export LC_ALL=C.UTF-8
work=$(mktemp -d)
# The journals of two-step runs, and the start's recovery, away from the user's own.
export XDG_STATE_HOME=$work/state
# The open dialog keeps its last folder and sort there: each road starts as a first start.
export XDG_CONFIG_HOME=$work/config
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT

# With SCREENSHOTS=folder, a picture of the screen at each step.
shot() {
    [[ -n ${SCREENSHOTS:-} ]] && import -window root "$SCREENSHOTS/$road-$1.png"
}

fail() {
    echo "FAIL ($road): $*"
    shot "failed-$$"
    exit 1
}

# Waits for a visible window of this program, other than the main window, with this title.
wait_window() {
    local title=$1 id
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
            [[ $id != "${main:-}" && $(xdotool getwindowpid "$id" 2>/dev/null) == "$pid" ]] &&
                echo "$id" && return 0
        done
        sleep 0.1
    done
    return 1
}

# Waits until no visible window has this title.
wait_no_window() {
    for _ in $(seq 100); do
        [[ -z $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null) ]] && return 0
        sleep 0.1
    done
    fail "the window '$1' did not close"
}

# Answers a message box with Return and waits until it has gone.
dismiss_box() {
    wait_focus "$1"
    xdotool key Return
    for _ in $(seq 100); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the box $1 did not close"
}

# Keys go to the window with the input focus; wait until that is the given one.
wait_focus() {
    for _ in $(seq 100); do
        [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && return 0
        sleep 0.1
    done
    fail "window $1 never took the keyboard focus"
}

# Everything typed is ASCII: xdotool types a letter missing from the keymap by remapping a
# spare key for a moment, and a busy program reads such keys with the wrong map now and then.
# Types into the control with the focus, then gives the program a moment to take the keys in
# before the next click, as a user glances at the box.
type_text() {
    xdotool type --delay 20 "$1"
    sleep 0.5
}

# Qt's scale (a whole number here): the window's pixels are the design's times this.
scale=${QT_SCALE_FACTOR:-1}

# A click at a point of the main window's client area, given as the design's coordinates.
click() {
    xdotool mousemove --window "$main" $(($1 * scale)) $(($2 * scale)) click 1
}

# The window lies wholly on the screen. Its place as xwininfo gives it, on the root window:
# xdotool adds the frame of a window manager to the place of a framed window once more.
expect_on_screen() {
    local X Y WIDTH HEIGHT screen_width screen_height
    X=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $NF }')
    Y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $NF }')
    WIDTH=$(xwininfo -id "$1" | awk '/Width:/ { print $NF }')
    HEIGHT=$(xwininfo -id "$1" | awk '/Height:/ { print $NF }')
    read -r screen_width screen_height < <(xdotool getdisplaygeometry)
    ((X >= 0 && Y >= 0 && X + WIDTH <= screen_width && Y + HEIGHT <= screen_height)) ||
        fail "window $1 at $X,$Y, $WIDTH x $HEIGHT, off the screen of $screen_width x $screen_height"
}

# The centres of the controls, from their places and sizes in the window's design.
browse=(152 131)
change_name=(156 75)
change_extension=(156 107)
lower_case=(156 171)
start_number=(99 115)
start_text=(236 114)
name_edit=(156 148)
enter=(160 179)
leave=(152 131)
details=(244 131)

# Starts the program in the current folder and waits for its window.
start_program() {
    "$program" &
    pid=$!
    main=$(wait_window ЗЕЛУМБАР) || fail "the window of the program did not appear"
    expect_on_screen "$main"
}

# Opens the file dialog and, in its file-name box, where the focus is, opens `folder`.
open_folder_in_dialog() {
    click "${browse[@]}"
    dialog=$(wait_window 'Открыть') || fail "the file dialog did not appear"
    wait_focus "$dialog"
    type_text "$1"
    xdotool key Return
}

# Clicks «Выход» and checks that the program ends with exit code 0.
leave_program() {
    local code
    click "${leave[@]}"
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end after Выход"
    wait "$pid"
    code=$?
    pid=
    [[ $code -eq 0 ]] || fail "exit code $code"
}
