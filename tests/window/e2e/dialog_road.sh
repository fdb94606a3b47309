#!/usr/bin/env bash
# The file choice of the real program in an X server, as a user makes it with the keyboard,
# then a numbered renaming whose numbers show the order of the choice. Then the files on disk
# and the exit code are checked.
# Usage: dialog_road.sh ROAD PROGRAM [PHOTO_WRITER], ROAD one of:
#   typed-order  names typed in an order unlike the list's, a hidden file among them;
#   select-all   all 10 000 files of a folder selected in the list with Ctrl+A;
#   shot-order   photos whose modification dates disagree with their Exif dates, sorted by a
#                click on «Снято», then all selected: numbered in the order they were taken.
#                PHOTO_WRITER is write_dated_photo, which writes a JPEG with an Exif date.
# Starts its own Xvfb through xvfb-run; with SCREENSHOTS=folder it keeps a picture of each step.
set -u
road=$1
program=$(realpath "$2")
photo_writer=${3:+$(realpath "$3")}

case $road in
typed-order) first=490 ;;
shot-order) first=530 ;;
*) first=510 ;;
esac
# shellcheck source=x_driver.sh
source "$(dirname "$(realpath "$0")")/x_driver.sh"
in_own_x_server "$first" "$0" "$@"

# "name=original" for every file of the folder, hidden ones included, sorted; each file's
# content names the file it was made as.
listing() {
    grep -r --include='*' -H '' "$1" | sed "s|^$1/||; s|:content of |=|" | LC_ALL=C sort
}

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
shot-order)
    [[ -x $photo_writer ]] || fail "no photo writer given"
    # The names' order, the modification dates' and the dates taken all differ; the text has
    # no date and comes last.
    taken=(IMG_4.JPG IMG_2.JPG IMG_6.JPG IMG_8.JPG IMG_1.JPG IMG_7.JPG IMG_5.JPG IMG_3.JPG)
    day=10
    for name in "${taken[@]}"; do
        "$photo_writer" "$files/$name" "2024:07:$day 09:30:00" || fail "cannot write $name"
        day=$((day + 1))
    done
    for i in 1 2 3 4 5 6 7 8; do
        touch -d "@$((1700000000 - i * 3600))" "$files/IMG_$i.JPG"
    done
    printf 'content of readme\n' >"$files/readme"
    expected=()
    for i in "${!taken[@]}"; do
        expected+=("Foto$((i + 1)).JPG=${taken[$i]}")
    done
    expected+=("Foto9=readme")
    ;;
*) fail "unknown road" ;;
esac
printf 'content of inside\n' >"$files/sub/inside"
expected+=(sub/inside=inside)

cd "$work" || fail "no folder $work"
# A configuration of its own: no folder or sort kept from another run.
export XDG_CONFIG_HOME=$work/config
start_program
# The focus is in the file-name box: a folder typed there and Return opens it.
open_folder_in_dialog "$files"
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
shot-order)
    # «Снято», the last column, at the right end of the list's header: its row below the path
    # box, as the dialog lays it out on this screen.
    shot_header_y=49
    width=$(xdotool getwindowgeometry --shell "$dialog" | sed -n 's/^WIDTH=//p')
    xdotool mousemove --window "$dialog" $((width - 70)) "$shot_header_y" click 1
    sleep 1
    shot 2-sorted
    # Into the list by a click on its first file, then every file of it.
    xdotool mousemove --window "$dialog" 300 $((shot_header_y + 36)) click 1
    sleep 0.5
    xdotool key ctrl+a
    sleep 1
    shot 3-selected
    ;;
esac
xdotool key Return
wait_no_window 'Открыть'

click "${change_name[@]}"
click "${name_edit[@]}"
wait_focus "$main"
type_text "Foto"
click "${enter[@]}"
# The run renames every file before the finish page takes the next click.
sleep 3
shot 3-finish
leave_program

want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [[ $road == shot-order ]]; then
    # Each photo names the file it was written as inside itself.
    found=$(for file in "$files"/*; do
        [[ -f $file ]] || continue
        new=${file##*/}
        if [[ $new == *.JPG ]]; then
            old=$(grep -ao 'IMG_[0-9]*\.JPG' "$file" | head -1)
        else
            old=$(sed 's/^content of //' "$file")
        fi
        echo "$new=$old"
    done
    echo "sub/inside=$(sed 's/^content of //' "$files/sub/inside")" | LC_ALL=C sort)
    want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
else
    found=$(listing "$files")
fi
if [[ $found != "$want" ]]; then
    diff <(echo "$want") <(echo "$found") | head -20
    fail "the files on disk are not as expected"
fi
echo "PASS ($road)"
