#!/usr/bin/env bash
# The file choice of the real program in an X server, as a user makes it with the keyboard,
# then a numbered renaming whose numbers show the order of the choice. Then the files on disk
# and the exit code are checked.
# Usage: dialog_road.sh ROAD PROGRAM, ROAD one of:
#   typed-order  names typed in an order unlike the list's, a hidden file among them;
#   select-all   all 10 000 files of a folder selected in the list with Ctrl+A.
# Starts its own Xvfb through xvfb-run; with SCREENSHOTS=folder it keeps a picture of each step.
set -u
road=$1
program=$(realpath "$2")

if [[ -z ${ZELUMBAR_ROAD_IN_XVFB:-} ]]; then
    case $road in
    typed-order) first=470 ;;
    *) first=490 ;;
    esac
    export ZELUMBAR_ROAD_IN_XVFB=1
    exec xvfb-run -a -n $((first + RANDOM % 20)) -s "-screen 0 1024x768x24" "$0" "$@"
fi

export LC_ALL=C.UTF-8
work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT

shot() {
    [[ -n ${SCREENSHOTS:-} ]] && import -window root "$SCREENSHOTS/$road-$1.png"
}

fail() {
    echo "FAIL ($road): $*"
    shot "failed-$$"
    exit 1
}

# "name=original" for every file of the folder, hidden ones included, sorted; each file's
# content names the file it was made as.
listing() {
    grep -r --include='*' -H '' "$1" | sed "s|^$1/||; s|:content of |=|" | LC_ALL=C sort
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

wait_focus() {
    for _ in $(seq 100); do
        [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && return 0
        sleep 0.1
    done
    fail "window $1 never took the keyboard focus"
}

type_text() {
    xdotool type --delay 20 "$1"
    sleep 0.5
}

click() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
}

# The centres of the main window's controls, from their places in the window's design.
browse=(152 131)
change_name=(156 75)
name_edit=(156 148)
enter=(160 179)
leave=(152 131)

files=$work/photos
mkdir -p "$files/sub"
case $road in
typed-order)
    for name in IMG_7.jpg IMG_8.JPG readme arch.tar.gz .profile d.png; do
        printf 'content of %s\n' "$name" >"$files/$name"
    done
    typed=(IMG_8.JPG .profile arch.tar.gz readme IMG_7.jpg)
    expected=(Foto1.JPG=IMG_8.JPG Foto2.profile=.profile Foto3.gz=arch.tar.gz Foto4=readme
        Foto5.jpg=IMG_7.jpg d.png=d.png)
    ;;
select-all)
    count=10000
    expected=(.hidden.JPG=.hidden.JPG)
    for ((i = count; i >= 1; i--)); do
        printf 'content of IMG_%d.JPG\n' "$i" >"$files/IMG_$i.JPG"
        expected+=("Foto$i.JPG=IMG_$i.JPG")
    done
    printf 'content of .hidden.JPG\n' >"$files/.hidden.JPG"
    ;;
*) fail "unknown road" ;;
esac
printf 'content of inside\n' >"$files/sub/inside"
expected+=(sub/inside=inside)

cd "$work" || fail "no folder $work"
"$program" &
pid=$!
main=$(wait_window ЗЕЛУМБАР) || fail "the window of the program did not appear"

click "${browse[@]}"
dialog=$(wait_window 'Открыть') || fail "the file dialog did not appear"
wait_focus "$dialog"
# The focus is in the file-name box: a folder typed there and Return opens it.
type_text "$files"
xdotool key Return
sleep 2
shot 1-folder
case $road in
typed-order)
    type_text "$(printf '"%s" ' "${typed[@]}")"
    shot 2-typed
    ;;
select-all)
    # From the file-name box back to the list, then every file of it.
    xdotool key shift+Tab
    sleep 0.5
    xdotool key ctrl+a
    sleep 1
    shot 2-selected
    ;;
esac
xdotool key Return
for _ in $(seq 100); do
    [[ -z $(xdotool search --onlyvisible --name '^Открыть$' 2>/dev/null) ]] && break
    sleep 0.1
done
[[ -n $(xdotool search --onlyvisible --name '^Открыть$' 2>/dev/null) ]] &&
    fail "the file dialog did not close"

click "${change_name[@]}"
click "${name_edit[@]}"
wait_focus "$main"
type_text "Foto"
click "${enter[@]}"
# The run renames every file before the finish page takes the next click.
sleep 3
shot 3-finish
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

want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
found=$(listing "$files")
if [[ $found != "$want" ]]; then
    diff <(echo "$want") <(echo "$found") | head -20
    fail "the files on disk are not as expected"
fi
echo "PASS ($road)"
