#!/usr/bin/env bash
# A card that stops answering mid-run, in the real program: an exFAT image through FUSE whose
# daemon is stopped (SIGSTOP) once the progress window shows. The progress window stays; SIGTERM
# ends the program with 143 although the run never comes back. With the card answering again
# the next start puts the files right, a lower-case run renames the rest, and the card unmounts
# while the finish page is in view.
# Usage: stalled_road.sh PROGRAM. Needs root, /dev/fuse, mkfs.exfat and exfat-fuse; exits with
# 77 without them. With SCREENSHOTS=folder it keeps a picture of each step.
set -u
road=stalled
program=$(realpath "$1")
for tool in mkfs.exfat mount.exfat-fuse losetup; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
[[ $(id -u) == 0 && -w /dev/fuse ]] || { echo "SKIP: mounting an image needs root and /dev/fuse"; exit 77; }
# shellcheck source=x_driver.sh
source "$(dirname "$(realpath "$0")")/x_driver.sh"
in_own_x_server 570 "$0" "$@"

card=$work/card
daemon=
# The daemon goes on again before anything else, or the unmount would wait for it for good.
trap '[[ -n $daemon ]] && kill -CONT "$daemon"; [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
      mountpoint -q "$card" && { umount "$card" || umount --lazy "$card"; }; rm -rf "$work"' EXIT

truncate -s 256M "$work/image"
mkfs.exfat "$work/image" >/dev/null || fail "mkfs.exfat failed"
device=$(losetup --find --show "$work/image") || fail "no free loop device"
mkdir -p "$card"
mount.exfat-fuse "$device" "$card" >/dev/null 2>&1 || { losetup --detach "$device"; fail "mount.exfat-fuse failed"; }
# The mount holds the device: detached now, the kernel frees it at the unmount.
losetup --detach "$device"
for id in $(pgrep mount.exfat); do
    grep -qzxF -- "$card" "/proc/$id/cmdline" && daemon=$id
done
[[ -n $daemon ]] || fail "no exfat-fuse process for $card"

count=5000
mkdir "$card/DCIM"
python3 - "$card/DCIM" "$count" <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(1, count + 1):
    with open("%s/IMG_%d.JPG" % (folder, i), "w") as photo:
        photo.write("photo %d\n" % i)
PY

# Every photo under its old or its new name, once, and nothing else on the card.
check_photos() {
    local photos entries
    photos=$(grep -r -H '' "$card/DCIM" |
        sed -nE 's|^.*/IMG_([0-9]+)\.(JPG\|jpg):photo \1$|\1|p' | sort -u | wc -l)
    entries=$(ls -A "$card/DCIM" | wc -l)
    [[ $photos == "$count" && $entries == "$count" ]] ||
        fail "$photos of $count photos found; the card holds $entries entries"
}

choose_all_and_lower() {
    open_folder_in_dialog "$card/DCIM"
    sleep 2
    xdotool key shift+Tab
    sleep 0.5
    xdotool key ctrl+a
    sleep 1
    xdotool key Return
    wait_no_window 'Открыть'
    click "${lower_case[@]}"
}

# Until the process has ended (a zombie counts as ended), for at most ten seconds.
wait_end() {
    for _ in $(seq 200); do
        [[ $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) =~ ^(Z|)$ ]] && return 0
        sleep 0.05
    done
    return 1
}

cd "$work" || fail "no folder $work"
start_program
choose_all_and_lower
progress=$(wait_window Зелумбар) || fail "no progress window"
kill -STOP "$daemon"
# Longer than the couple of seconds without a file after which the window tells of the stall.
sleep 3
shot 1-stalled
xdotool search --onlyvisible --name '^Зелумбар$' | grep -qx "$progress" ||
    fail "the progress window went while the run is not over"
started=$(date +%s%N)
kill -TERM "$pid"
wait_end || fail "SIGTERM did not end the program with the card stalled"
echo "ended $((($(date +%s%N) - started) / 1000000)) ms after SIGTERM"
# A rename the daemon had already taken keeps the worker thread in the kernel until the daemon
# answers; the windows are gone meanwhile, the status comes after.
[[ -z $(xdotool search --onlyvisible --name '^(Зелумбар|ЗЕЛУМБАР)$' 2>/dev/null) ]] ||
    fail "a window of the ended program is still on the screen"
kill -CONT "$daemon"
daemon=
wait "$pid"
code=$?
pid=
[[ $code == 143 ]] || fail "SIGTERM ended the program with $code"
ls "$XDG_STATE_HOME"/zelumbar/*.journal >/dev/null 2>&1 || fail "no journal left for the next start"

# The next start, with the card answering again, puts right what the cut run left. Its window
# may have the id of the last one.
main=
start_program
# A box when a file was under its passing name; none when the cut call was the last step.
if box=$(wait_window Зелумбар); then
    shot 2-recovered
    dismiss_box "$box"
fi
check_photos
ls "$XDG_STATE_HOME"/zelumbar/*.journal >/dev/null 2>&1 && fail "the journal is still there"

# A whole run now; with its finish page in view nothing of the program holds the card.
choose_all_and_lower
for _ in $(seq 300); do
    ls "$card/DCIM" | grep -q '\.JPG$' || break
    sleep 0.1
done
wait_no_window Зелумбар
sleep 0.5
shot 3-finish
check_photos
ls "$card/DCIM" | grep -q '\.JPG$' && fail "a photo kept its upper-case extension"
umount "$card" || fail "the card cannot be unmounted with the finish page shown"
leave_program
echo "PASS ($road)"
