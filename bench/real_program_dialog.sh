#!/usr/bin/env bash
# The open dialog of the real program in an X server, over a folder a user's card may hold:
# from the Return that opens FOLDER in the dialog's file-name box to the program idle (its
# processor time still for half a second), and its resident memory then and at its peak above
# what it held at rest before the dialog opened. FOLDER is listed as it is; make it first, e.g.
# a million empty camera-named files:
#   mkdir F && (cd F && seq -f 'IMG_%07g.JPG' 1000000 | xargs touch)
# Usage: [SHOT=picture.png] real_program_dialog.sh PROGRAM FOLDER [ROUNDS]
set -u
program=$(realpath "$1")
folder=$(realpath "$2")
rounds=${3:-3}
if [[ -z ${ZELUMBAR_BENCH_IN_XVFB:-} ]]; then
    export ZELUMBAR_BENCH_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 XDG_STATE_HOME=$work/state

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
kib() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$pid/status"; }
now() { date +%s.%N; }
# The id of the program's visible window with this title, once it shows (10 s at most).
window_of_program() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -1)
        [[ -n $id ]] && echo "$id" && return 0
        sleep 0.1
    done
    echo "no window $1" >&2
    exit 1
}

for ((round = 1; round <= rounds; round++)); do
    # A first start each round: no folder kept from the one before.
    export XDG_CONFIG_HOME=$work/config$round
    "$program" &
    pid=$!
    main=$(window_of_program ЗЕЛУМБАР) || exit 1
    sleep 1
    rest=$(kib VmRSS)
    # «Обзор…» of the main window, at its place in the window's design.
    xdotool mousemove --window "$main" 152 131 click 1
    window_of_program Открыть >/dev/null || exit 1
    sleep 1
    xdotool type --delay 5 "$folder"
    sleep 0.5
    before=$(kib VmRSS)
    start=$(now)
    xdotool key Return
    # Idle: no processor time taken over half a second; the time is when it last moved.
    last=$(ticks)
    moved=$(now)
    while :; do
        sleep 0.05
        t=$(ticks)
        if [[ $t != "$last" ]]; then
            last=$t
            moved=$(now)
        elif awk -v a="$(now)" -v b="$moved" 'BEGIN {exit !(a - b > 0.5)}'; then
            break
        fi
    done
    idle=$(kib VmRSS)
    peak=$(kib VmHWM)
    printf 'round %d: idle after %.2f s; above rest: %d MiB idle, %d MiB peak (rest %d MiB, %d MiB with the dialog)\n' \
        "$round" "$(awk -v a="$moved" -v b="$start" 'BEGIN {print a - b}')" $(((idle - rest) / 1024)) $(((peak - rest) / 1024)) \
        $((rest / 1024)) $((before / 1024))
    # With SHOT=file.png, a picture of the screen as the first round left it.
    [[ -n ${SHOT:-} && $round == 1 ]] && import -window root "$SHOT"
    kill "$pid"
    wait "$pid" 2>/dev/null
done
