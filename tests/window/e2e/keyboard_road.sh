#!/usr/bin/env bash
# One use of the real program in an X server by the keyboard alone, as a user who cannot or
# does not use the mouse makes it: Return on «Обзор», the folder typed and three files chosen in
# the list with the arrows, the operation by Tab and the space bar, the options by Tab and the
# space bar, the name typed and Return, then Return on «Выход». No pointer moves and no button
# is clicked. Then the files on disk and the exit code are checked.
# Usage: keyboard_road.sh PROGRAM
# Starts its own Xvfb through xvfb-run; with SCREENSHOTS=folder it keeps a picture of each page
# (ImageMagick's import), where the focus frame shows what the next key acts on.
set -u
road=keyboard
program=$(realpath "$1")
# shellcheck source=x_driver.sh
source "$(dirname "$(realpath "$0")")/x_driver.sh"
in_own_x_server 550 "$0" "$@"

# "name=original" for every file of the folder, sorted; each file's content names the file it
# was made as.
listing() {
    local file
    for file in "$1"/*; do
        printf '%s=%s\n' "${file##*/}" "$(sed 's/^content of //' "$file")"
    done | sort
}

# A key, then a moment for the program to act on it before the next one, as a user looks.
press() {
    xdotool key "$@"
    sleep 0.5
}

files=$work/photos
mkdir -p "$files"
for name in a.txt b.JPG c d.png; do
    printf 'content of %s\n' "$name" >"$files/$name"
done
# The program starts in a folder with files of the same names, which it must leave alone.
decoy=$work/decoy
mkdir -p "$decoy"
for name in a.txt b.JPG c; do
    printf 'decoy %s\n' "$name" >"$decoy/$name"
done
before_decoy=$(listing "$decoy")

# A window manager, as on every desktop: it gives a new window the keyboard focus, and gives it
# back to the main window when the file dialog has gone.
command -v openbox >/dev/null || { echo "SKIP: no openbox"; exit 77; }
XDG_CONFIG_HOME=$work/wm openbox --sm-disable >/dev/null 2>&1 &
manager_pid=$!
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; kill "$manager_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

cd "$decoy" || fail "no folder $decoy"
start_program
wait_focus "$main"
sleep 0.5
shot 1-start

# The focus is on «Обзор»: Return opens the dialog, whose file-name box has the focus.
press Return
dialog=$(wait_window 'Открыть') || fail "Return on «Обзор» did not open the file dialog"
wait_focus "$dialog"
type_text "$files/"
press Return
sleep 1
# Back to the list, then its first file and the two below it: a.txt, b.JPG and c.
press shift+Tab
press Home
press shift+Down shift+Down
shot 2-dialog
press Return
wait_no_window 'Открыть'
wait_focus "$main"

# The operations: the focus on the first; Tab to the second and back, then the space bar.
shot 3-operations
press Tab
press shift+Tab
press space

# The name page opens with the focus in the name box.
type_text "Foto"
# Back past the preview, «Нумерация с нуля» and the hidden start number box to «Задать
# начальный номер», which the space bar presses; its box comes into view behind it.
press shift+Tab shift+Tab shift+Tab
press space
press Tab
type_text "7"
# Up to «Нумерация в виде 00, 01, 02 и т.д.», ticked with the space bar.
press shift+Tab shift+Tab
press space
shot 4-name-page
# Grown to hold the preview, the page is still wholly on the screen.
expect_on_screen "$main"
# Back past «Ввод» to the name box again, where Return presses «Ввод».
press shift+Tab shift+Tab
press Return

# The finish page opens with the focus on «Выход» once the run has ended; Return ends the
# program.
sleep 3
shot 5-finish
press Return
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after Return on «Выход»"
wait "$pid"
code=$?
pid=
[[ $code -eq 0 ]] || fail "exit code $code"

# Numbered from 7 in two digits, in the order of the list; the fourth file was not chosen.
expected=$(printf '%s\n' Foto07.txt=a.txt Foto08.JPG=b.JPG Foto09=c d.png=d.png | sort)
found=$(listing "$files")
[[ $found == "$expected" ]] || fail "in $files: expected"$'\n'"$expected"$'\n'"found"$'\n'"$found"
[[ $(listing "$decoy") == "$before_decoy" ]] || fail "files in the current directory changed"
echo "PASS ($road)"
