#!/usr/bin/env bash
# One use of the real program in an X server, as a user makes it with the mouse and keyboard:
# pick three files in the file dialog by typing their folder and names, choose an operation,
# finish, exit. Then the files on disk and the exit code are checked.
# Usage: wizard_road.sh ROAD PROGRAM, ROAD one of: name, extension, lower, bad-start-number,
# taken.
# Starts its own Xvfb through xvfb-run; with SCREENSHOTS=folder it keeps a picture of each page
# (ImageMagick's import). QT_SCALE_FACTOR=2 runs it at 200 %.
set -u
road=$1
program=$(realpath "$2")

# A range of display numbers per road, so that parallel tests do not pick the same one.
case $road in
name) first=410 ;;
lower) first=430 ;;
taken) first=470 ;;
extension) first=490 ;;
*) first=450 ;;
esac
# shellcheck source=x_driver.sh
source "$(dirname "$(realpath "$0")")/x_driver.sh"
in_own_x_server "$first" "$0" "$@"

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

# The change-name run: the chosen files, in the order they were typed, are now BASE, the
# numbers FIRST, FIRST+1, ... and their old extensions. Files not chosen keep their names.
expect_numbered() {
    local base=$1 number=$2 original extension expected=()
    for original in "${chosen[@]}"; do
        extension=
        [[ $original == *.* ]] && extension=.${original##*.}
        expected+=("$base$number$extension=$original")
        number=$((number + 1))
    done
    for original in "${others[@]}"; do
        expected+=("$original=$original")
    done
    expect_files "$files" "${expected[@]}"
}

files=$work/photos
# Not typed, so its name may be Cyrillic.
decoy=$work/текущая
case $road in
name | bad-start-number | extension)
    chosen=(b.JPG c a.txt)
    others=(d.png)
    ;;
lower)
    chosen=(A.TXT B.Jpg C D.tar.GZ)
    others=(E.PNG)
    ;;
taken)
    # The first new name is taken by a file that was not chosen.
    chosen=(a.txt b.txt)
    others=(Foto1.txt)
    ;;
*) fail "unknown road" ;;
esac
make_files "$files" "${chosen[@]}" "${others[@]}"
# The program starts in a folder with files of the same names, which it must leave alone.
make_files "$decoy" "${chosen[@]}"
before_decoy=$(listing "$decoy")

cd "$decoy" || fail "no folder $decoy"
start_program
shot 1-start

# The dialog opens with the focus in its file-name box: a folder typed there and Return opens
# the folder, names typed then and Return choose them.
open_folder_in_dialog "$files/"
shot 2-dialog
type_text "$(printf '"%s" ' "${chosen[@]}")"
xdotool key Return
wait_no_window 'Открыть'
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
        dismiss_box "$box"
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
        dismiss_box "$box"
    fi
    ;;
extension)
    click "${change_extension[@]}"
    click "${name_edit[@]}"
    wait_focus "$main"
    type_text "md"
    shot 4-extension
    click "${enter[@]}"
    # c has no dot and keeps its name.
    expected=(b.md=b.JPG c=c a.md=a.txt d.png=d.png)
    ;;
lower)
    click "${lower_case[@]}"
    expected=(A.txt=A.TXT B.jpg=B.Jpg C=C D.tar.gz=D.tar.GZ E.PNG=E.PNG)
    ;;
esac
shot 6-finish

leave_program

if [[ $road == lower || $road == extension ]]; then
    expect_files "$files" "${expected[@]}"
elif [[ $road == taken ]]; then
    # a.txt came first and its new name was taken; b.txt took the next number.
    expect_files "$files" a.txt=a.txt Foto2.txt=b.txt Foto1.txt=Foto1.txt
else
    expect_numbered Foto "$first_number"
fi
[[ $(listing "$decoy") == "$before_decoy" ]] || fail "files in the current directory changed"
echo "PASS ($road)"
