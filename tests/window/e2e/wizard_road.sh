#!/usr/bin/env bash
# One use of the real program in an X server, as a user makes it with the mouse and keyboard:
# pick three files in the file dialog by typing their folder and names, choose an operation,
# finish, exit. Then the files on disk and the exit code are checked.
# Usage: wizard_road.sh ROAD PROGRAM, ROAD one of: name, lower, bad-start-number, taken.
# Starts its own Xvfb through xvfb-run; with SCREENSHOTS=folder it keeps a picture of each page.
set -u
road=$1
program=$(realpath "$2")

if [[ -z ${ZELUMBAR_ROAD_IN_XVFB:-} ]]; then
    # A range of display numbers per road, so that parallel tests do not pick the same one.
    case $road in
    name) first=410 ;;
    lower) first=430 ;;
    taken) first=470 ;;
    *) first=450 ;;
    esac
    export ZELUMBAR_ROAD_IN_XVFB=1
    exec xvfb-run -a -n $((first + RANDOM % 20)) -s "-screen 0 1024x768x24" "$0" "$@"
fi

export LC_ALL=C.UTF-8
work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT

fail() {
    echo "FAIL ($road): $*"
    shot "failed-$$"
    exit 1
}

# Each file's content names it, so a file is known by its content whatever its name.
make_files() {
    local folder=$1
    shift
    mkdir -p "$folder"
    for name in "$@"; do
        printf 'content of %s\n' "$name" >"$folder/$name"
    done
}

# "name=original" for every file of the folder, sorted.
listing() {
    local file
    for file in "$1"/*; do
        printf '%s=%s\n' "${file##*/}" "$(sed 's/^content of //' "$file")"
    done | sort
}

expect_files() {
    local folder=$1
    shift
    local expected actual
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(listing "$folder")
    [[ $actual == "$expected" ]] || fail "in $folder: expected"$'\n'"$expected"$'\n'"found"$'\n'"$actual"
}

# The change-name run: every chosen file is now BASE, a number and its old extension, the
# numbers FIRST, FIRST+1, ... each used once, in the dialog's order, which the driver does not
# rely on. Files not chosen keep their names.
expect_numbered() {
    local base=$1 number=$2 name original extension numbers=() expected
    shift 2
    while IFS='=' read -r name original; do
        if [[ " ${chosen[*]} " != *" $original "* ]]; then
            [[ $name == "$original" ]] || fail "$original, not chosen, became $name"
            continue
        fi
        extension=
        [[ $original == *.* ]] && extension=.${original##*.}
        [[ $name =~ ^$base(-?[0-9]+)${extension//./\.}$ ]] ||
            fail "$original became $name, not $base, a number and '$extension'"
        numbers+=("${BASH_REMATCH[1]}")
    done < <(listing "$files")
    expected=$(seq "$number" $((number + ${#chosen[@]} - 1)))
    [[ $(printf '%s\n' "${numbers[@]}" | sort -n) == "$expected" ]] ||
        fail "numbers ${numbers[*]}, expected ${expected//$'\n'/ }"
}

shot() {
    [[ -n ${SCREENSHOTS:-} ]] && import -window root "$SCREENSHOTS/$road-$1.png"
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

# A click at a point of the main window's client area, given as the design's coordinates.
click() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
}

# The centres of the controls, from their places and sizes in the window's design.
browse=(152 131)
change_name=(156 75)
lower_case=(156 171)
start_number=(99 115)
start_text=(236 114)
name_edit=(156 148)
enter=(160 179)
leave=(152 131)
details=(244 131)

files=$work/photos
# Not typed, so its name may be Cyrillic.
decoy=$work/текущая
case $road in
name | bad-start-number)
    chosen=(b.JPG c a.txt)
    make_files "$files" "${chosen[@]}" d.png
    ;;
lower)
    chosen=(A.TXT B.Jpg C D.tar.GZ)
    make_files "$files" "${chosen[@]}" E.PNG
    ;;
taken)
    # The first new name is taken by a file that was not chosen.
    chosen=(a.txt b.txt)
    make_files "$files" "${chosen[@]}" Foto1.txt
    ;;
*) fail "unknown road" ;;
esac
# The program starts in a folder with files of the same names, which it must leave alone.
make_files "$decoy" "${chosen[@]}"
before_decoy=$(listing "$decoy")

cd "$decoy" || fail "no folder $decoy"
"$program" &
pid=$!
main=$(wait_window ЗЕЛУМБАР) || fail "the window of the program did not appear"
shot 1-start

click "${browse[@]}"
dialog=$(wait_window 'Открыть') || fail "the file dialog did not appear"
wait_focus "$dialog"
# The dialog opens with the focus in its file-name box: a folder typed there and Return opens
# the folder, names typed then and Return choose them.
shot 2-dialog
type_text "$files/"
xdotool key Return
type_text "$(printf '"%s" ' "${chosen[@]}")"
xdotool key Return
for _ in $(seq 100); do
    [[ -z $(xdotool search --onlyvisible --name '^Открыть$' 2>/dev/null) ]] && break
    sleep 0.1
done
[[ -n $(xdotool search --onlyvisible --name '^Открыть$' 2>/dev/null) ]] &&
    fail "the file dialog did not close"
shot 3-choice

case $road in
name | bad-start-number | taken)
    click "${change_name[@]}"
    # A click into the box gives the window the keyboard focus.
    click "${name_edit[@]}"
    wait_focus "$main"
    type_text "Foto"
    if [[ $road == bad-start-number ]]; then
        click "${start_number[@]}"
        click "${start_text[@]}"
        wait_focus "$main"
        type_text "12a"
        shot 4-start-number
        click "${enter[@]}"
        box=$(wait_window 'Зелумбар') || fail "no error box for the start number 12a"
        shot 5-error-box
        expect_files "$files" b.JPG=b.JPG c=c a.txt=a.txt d.png=d.png
        wait_focus "$box"
        xdotool key Return
        for _ in $(seq 100); do
            xdotool getwindowname "$box" >/dev/null 2>&1 || break
            sleep 0.1
        done
        # Still on the same page: mend the start number and try again.
        click "${start_text[@]}"
        wait_focus "$main"
        xdotool key BackSpace
        sleep 0.5
        click "${enter[@]}"
        first_number=12
    else
        shot 4-name
        click "${enter[@]}"
        first_number=1
    fi
    if [[ $road == taken ]]; then
        # The finish page tells of the refused file; «Подробнее…» lists it.
        sleep 1
        shot 6-finish
        click "${details[@]}"
        box=$(wait_window 'Зелумбар') || fail "no list of the refused files"
        shot 7-refusals
        wait_focus "$box"
        xdotool key Return
        for _ in $(seq 100); do
            xdotool getwindowname "$box" >/dev/null 2>&1 || break
            sleep 0.1
        done
    fi
    ;;
lower)
    click "${lower_case[@]}"
    expected=(A.txt=A.TXT B.jpg=B.Jpg C=C D.tar.gz=D.tar.GZ E.PNG=E.PNG)
    ;;
esac
shot 6-finish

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

if [[ $road == lower ]]; then
    expect_files "$files" "${expected[@]}"
elif [[ $road == taken ]]; then
    # Whichever file the dialog listed first kept its name; the other took the next number.
    case $(listing "$files" | tr '\n' ' ') in
    "Foto1.txt=Foto1.txt Foto2.txt=b.txt a.txt=a.txt " | "Foto1.txt=Foto1.txt Foto2.txt=a.txt b.txt=b.txt ") ;;
    *) fail "in $files: $(listing "$files" | tr '\n' ' ')" ;;
    esac
else
    expect_numbered Foto "$first_number"
fi
[[ $(listing "$decoy") == "$before_decoy" ]] || fail "files in the current directory changed"
echo "PASS ($road)"
