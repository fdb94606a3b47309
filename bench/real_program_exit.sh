#!/usr/bin/env bash
# How soon the real program is gone after «Выход» that follows a run on a card: a lower-case run
# over PHOTOS photos (302 by default, with their Exif dates) on an exFAT image mounted through
# exfat-fuse, all chosen with Ctrl+A, then «Выход» once the finish page is up; from the click to
# the main window gone (a poll of xdotool's, some 100 ms a call) and to the process gone (a poll
# of 5 ms). With SLOW_CARD=1 the card's FUSE daemon is stopped for 0.5 s of every 0.51 s from the
# click on: an exit that touched the card would wait for it. Needs root (a loop device), /dev/fuse,
# mkfs.exfat, exfat-fuse, Xvfb and xdotool.
# WINDOW_MANAGER=openbox frames the windows as a desktop does.
# Usage: [PHOTOS=n] [SLOW_CARD=1] [WINDOW_MANAGER=openbox] real_program_exit.sh PROGRAM PHOTO_WRITER [ROUNDS]
#   PHOTO_WRITER: build/tests/window/write_dated_photo
set -u
program=$(realpath "$1")
writer=$(realpath "$2")
rounds=${3:-3}
photos=${PHOTOS:-302}
if [[ -z ${ZELUMBAR_BENCH_IN_XVFB:-} ]]; then
    export ZELUMBAR_BENCH_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
export LC_ALL=C.UTF-8
work=$(mktemp -d)
card=$work/card
mkdir "$card"
truncate -s 64M "$work/card.image"
mkfs.exfat -L CARD "$work/card.image" >/dev/null || exit 1
loop=$(losetup --find --show "$work/card.image") || exit 1
mount.exfat-fuse "$loop" "$card" 2>/dev/null || { losetup --detach "$loop"; exit 1; }
daemon=$(pgrep -n -f "exfat.* $loop")
pid= slower=
trap '[[ -n $slower ]] && kill "$slower"; kill -CONT "$daemon"; [[ -n $pid ]] && kill "$pid";
    cd /; umount "$card" || umount --lazy "$card"; losetup --detach "$loop"; rm -rf "$work"' EXIT

if [[ -n ${WINDOW_MANAGER:-} ]]; then
    XDG_CONFIG_HOME=$work/wm $WINDOW_MANAGER >/dev/null 2>&1 &
    sleep 1
fi

now() { date +%s.%N; }
window_of_program() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -1)
        [[ -n $id ]] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}

folder=$card/DCIM
for round in $(seq "$rounds"); do
    rm -rf "$folder"
    mkdir "$folder"
    for i in $(seq "$photos"); do
        "$writer" "$folder/$(printf 'IMG_%04d.JPG' "$i")" \
            "2024:05:12 $(printf '%02d:%02d:%02d' $((i / 3600 % 24)) $((i / 60 % 60)) $((i % 60)))"
    done
    sync
    export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config-$round
    # Started in the card's folder, as from a file manager there; the bench itself stays off it.
    (cd "$folder" && exec "$program") 2>"$work/program.err" &
    pid=$!
    main=$(window_of_program ЗЕЛУМБАР) || { echo "no window"; exit 1; }
    xdotool mousemove --window "$main" 152 131 click 1
    window_of_program 'Открыть' >/dev/null || { echo "no dialog"; exit 1; }
    sleep 1.5
    # From the file-name box to the list, every photo, and the choice.
    xdotool key shift+Tab
    sleep 0.5
    xdotool key ctrl+a
    sleep 1
    xdotool key Return
    sleep 1
    xdotool mousemove --window "$main" 156 171 click 1 # «Понизить регистр расширения»
    # The finish page is up once every photo is renamed and the journal, gone after the card's
    # sync, with it; and a moment later.
    for _ in $(seq 600); do
        [[ -e $folder/$(printf 'IMG_%04d.jpg' "$photos") && -z $(ls "$work/state/zelumbar" 2>/dev/null) ]] &&
            break
        sleep 0.1
    done
    sleep 1
    if [[ -n ${SLOW_CARD:-} ]]; then
        (while :; do kill -STOP "$daemon"; sleep 0.5; kill -CONT "$daemon"; sleep 0.01; done) &
        slower=$!
    fi
    clicked=$(now)
    xdotool mousemove --window "$main" 152 131 click 1 # «Выход»
    # The window watched beside, so that its xdotool calls do not slow the watch of the process.
    (while xdotool search --onlyvisible --pid "$pid" --name '^ЗЕЛУМБАР$' >/dev/null 2>&1; do
        sleep 0.01
    done
    now >"$work/window_gone") &
    watcher=$!
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.005
    done
    process_gone=$(now)
    wait "$watcher"
    window_gone=$(cat "$work/window_gone")
    wait "$pid"
    code=$?
    pid=
    if [[ -n $slower ]]; then
        kill "$slower"
        wait "$slower" 2>/dev/null
        slower=
        kill -CONT "$daemon"
    fi
    renamed=$(find "$folder" -name '*.jpg' | wc -l)
    awk -v r="$round" -v c="$clicked" -v w="${window_gone:-$process_gone}" -v p="$process_gone" \
        -v code="$code" -v n="$renamed" 'BEGIN {
            printf "round %d: window gone %.3f s, process gone %.3f s after the click; exit %d; %d renamed\n",
                r, w - c, p - c, code, n }'
done
