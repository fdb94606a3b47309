#!/usr/bin/env bash
# Every window of the real program lies on the screen with its frame: the main window, the open
# dialog over a camera folder, the dialog's warning box, the main window's error box for a
# bad start number and the message of a start that waits for a card which is out, at each scale,
# on an X screen of the given size, framed by openbox or by no window manager. The frame is read from the X server: the client's place widened by the
# _NET_FRAME_EXTENTS the window manager sets.
# Usage: window_fit_test.sh PROGRAM WIDTHxHEIGHT openbox|none [SCALE...] (1 1.5 2 by default).
# Ends with 77 where Xvfb, or openbox when asked for, is missing. With SCREENSHOTS=folder it
# keeps a picture of the screen with the dialog open, and with the message, at each scale.
set -u
program=$(realpath "$1")
screen_size=$2
manager=$3
shift 3
scales=("$@")
[[ ${#scales[@]} -eq 0 ]] && scales=(1 1.5 2)

command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb"; exit 77; }
if [[ $manager == openbox ]] && ! command -v openbox >/dev/null; then
    echo "SKIP: no openbox"
    exit 77
fi
if [[ -z ${ZELUMBAR_FIT_IN_XVFB:-} ]]; then
    export ZELUMBAR_FIT_IN_XVFB=1
    exec xvfb-run -a -n $((600 + RANDOM % 80)) -s "-screen 0 ${screen_size}x24" "$0" \
        "$program" "$screen_size" "$manager" "${scales[@]}"
fi

export LC_ALL=C.UTF-8
work=$(mktemp -d)
export XDG_STATE_HOME=$work/state
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
pid=
manager_pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; [[ -n $manager_pid ]] && kill "$manager_pid" 2>/dev/null; rm -rf "$work"' EXIT
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
failed=0
scale=1
step=

fail() {
    echo "FAIL ($screen_size, $manager, scale $scale, $step): $*"
    failed=1
}

# A camera's folder: numbered photos and a few of the longer names cameras give.
camera=$work/DCIM/100CANON
mkdir -p "$camera"
for i in $(seq -w 1 40); do
    printf 'content of IMG_00%s.JPG\n' "$i" >"$camera/IMG_00$i.JPG"
done
for name in DSC_20240512_143015.JPG PXL_20240512_143015123.MP4 IMG_20240512_143015_HDR.JPG; do
    printf 'content of %s\n' "$name" >"$camera/$name"
done

if [[ $manager == openbox ]]; then
    # A configuration of its own, so that nothing of the user's changes the frames.
    XDG_CONFIG_HOME=$work/wm openbox --sm-disable 2>/dev/null &
    manager_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
fi

# "x y width height" of the window's frame: its client area widened by the frame's extents.
frame_of() {
    local x y width height left=0 right=0 top=0 bottom=0 extents
    read -r x y width height < <(xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
    [[ -n $height ]] || return 1
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null)
    if [[ $extents == *=* ]]; then
        IFS=', ' read -r left right top bottom <<<"${extents#*= }"
    fi
    echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

# The program's visible windows, the main window first.
windows() {
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null
}

# Waits until the program's windows and their frames stand still, as a user sees them.
settle() {
    local before= now id
    for _ in $(seq 50); do
        now=$(for id in $(windows); do echo "$id $(frame_of "$id")"; done)
        [[ -n $now && $now == "$before" ]] && return 0
        before=$now
        sleep 0.3
    done
}

# Every visible window of the program has its frame within the screen; prints the frames.
expect_on_screen() {
    local id x y width height name
    settle
    for id in $(windows); do
        read -r x y width height < <(frame_of "$id") || continue
        name=$(xdotool getwindowname "$id" 2>/dev/null)
        echo "  $step: «$name» frame ${width}×${height} at $x,$y"
        ((x >= 0 && y >= 0 && x + width <= screen_width && y + height <= screen_height)) ||
            fail "«$name»: frame ${width}×${height} at $x,$y, off the screen of ${screen_width}×${screen_height}"
    done
}

# Waits for a visible window of the program with this title other than those given: up to 60 s,
# which a start of the sanitized build on a loaded machine can take (10 s once were not enough).
wait_window() {
    local title=$1 id
    shift
    for _ in $(seq 600); do
        for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
            [[ " $* " != *" $id "* && $(xdotool getwindowpid "$id" 2>/dev/null) == "$pid" ]] &&
                echo "$id" && return 0
        done
        sleep 0.1
    done
    return 1
}

wait_focus() {
    for _ in $(seq 100); do
        [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

# A click at a point of the main window given in the design's coordinates. The window is 306
# of them wide when it appears, whatever scale or font dots per inch magnify it (`factor`, read
# then); the name page makes it larger, and its controls stay where they are.
click() {
    xdotool mousemove --window "$main" "$(awk -v v="$1" -v s="$factor" 'BEGIN {printf "%d", v * s}')" \
        "$(awk -v v="$2" -v s="$factor" 'BEGIN {printf "%d", v * s}')" click 1
    sleep 0.3
}

# Presses a key and waits until the given window has gone.
close_with() {
    local window=$1
    shift
    wait_focus "$window"
    xdotool key "$@"
    for _ in $(seq 100); do
        xdotool getwindowname "$window" >/dev/null 2>&1 || return 0
        [[ -z $(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -x "$window") ]] &&
            return 0
        sleep 0.1
    done
    fail "window $window did not close"
}

for scale in "${scales[@]}"; do
    export XDG_CONFIG_HOME=$work/config-$scale
    step=start
    cd "$camera" || exit 1
    QT_SCALE_FACTOR=$scale "$program" 2>"$work/program.err" &
    pid=$!
    if ! main=$(wait_window ЗЕЛУМБАР); then
        fail "no window of the program appeared"
        tail -n 20 "$work/program.err" >&2
        kill "$pid" 2>/dev/null
        continue
    fi
    step="main window"
    expect_on_screen
    factor=$(xwininfo -id "$main" | awk '/Width:/ {print $NF / 306}')

    # «Обзор» opens the dialog in the current folder: the camera's.
    step=dialog
    click 152 131
    if ! dialog=$(wait_window 'Открыть' "$main"); then
        fail "the dialog did not open"
        kill "$pid" 2>/dev/null
        continue
    fi
    wait_focus "$dialog" || fail "the dialog never took the focus"
    expect_on_screen
    [[ -n ${SCREENSHOTS:-} ]] &&
        import -window root "$SCREENSHOTS/fit-$screen_size-$manager-at-$scale.png"

    # A name no file has, and its warning over the dialog.
    step="warning box"
    xdotool type --delay 20 "IMG_9999.JPG"
    xdotool key Return
    if box=$(wait_window 'Открыть' "$main" "$dialog"); then
        expect_on_screen
        close_with "$box" Return
    else
        fail "no warning for a name no file has"
    fi

    # Two photos chosen, then a start number that is not a number and its error box.
    step="error box"
    wait_focus "$dialog"
    xdotool key ctrl+a BackSpace
    xdotool type --delay 20 '"IMG_0001.JPG" "IMG_0002.JPG"'
    xdotool key Return
    for _ in $(seq 100); do
        [[ -z $(xdotool search --onlyvisible --name '^Открыть$' 2>/dev/null) ]] && break
        sleep 0.1
    done
    click 156 75
    click 156 148
    wait_focus "$main"
    xdotool type --delay 20 Foto
    click 99 115
    click 236 114
    wait_focus "$main"
    xdotool type --delay 20 12a
    click 160 179
    if box=$(wait_window 'Зелумбар' "$main"); then
        expect_on_screen
        close_with "$box" Return
    else
        fail "no error box for the start number 12a"
    fi

    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
done

# The journal of a run on a card that has been taken out since: the start keeps it and says which
# card and folder it waits for, in a line longer than the screen is wide at 2.
mkdir -p "$work/state-card-out/zelumbar"
python3 - "$work/state-card-out/zelumbar/run-999999999-1-1.journal" <<'PY'
import sys
def escaped(text):
    return "".join("%%%02X" % b if b <= 0x20 or b in (0x25, 0x7F) else chr(b)
                   for b in text.encode())
label = "Карта памяти фотоаппарата"
within = "/DCIM/Отпуск на море летом 2024"
body = "zelumbar run journal 2\nfolder %s\ndevice 0\ninode 0\nvolume uuid:1234-ABCD\n" \
    "label %s\nwithin %s\nstarted 1700000000\nprocess 999999999 1\nrenames 1\n" \
    "free IMG_0001.JPG IMG_0001.jpg\nopen 0\n" % (
        escaped("/media/user/" + label + within), escaped(label), escaped(within))
data = body.encode("latin-1")
total = 14695981039346656037
for byte in data:
    total = ((total ^ byte) * 1099511628211) % (1 << 64)
open(sys.argv[1], "wb").write(data + b"end %016x\n" % total)
PY
for scale in "${scales[@]}"; do
    step="card out"
    XDG_STATE_HOME=$work/state-card-out XDG_CONFIG_HOME=$work/config-$scale \
        QT_SCALE_FACTOR=$scale "$program" 2>"$work/program.err" &
    pid=$!
    if main=$(wait_window ЗЕЛУМБАР) && box=$(wait_window Зелумбар "$main"); then
        expect_on_screen
        [[ -n ${SCREENSHOTS:-} ]] &&
            import -window root "$SCREENSHOTS/repair-$screen_size-$manager-at-$scale.png"
        close_with "$box" Return
    else
        fail "no message of the card it waits for"
    fi
    [[ -e $work/state-card-out/zelumbar/run-999999999-1-1.journal ]] ||
        fail "the journal of the card that is out went"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
done

[[ $failed -eq 0 ]] && echo "PASS: every frame on the ${screen_size} screen ($manager)"
exit $failed
