#!/usr/bin/env bash
# The real program without a graphical session: for every way of having none it prints its one
# line in Russian and English, nothing else, and ends with status 1; a platform that needs no
# display server (offscreen) still starts the program, whose loop then runs until it is stopped.
# Usage: no_session_test.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected="Зелумбару нужен графический сеанс (X11 или Wayland), чтобы открыть окно. Зелумбар needs a graphical session (X11 or Wayland) to open its window."

# An X display number that no server holds here: neither its socket nor its lock file exists.
display=900
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
    display=$((display + 1))
done
# A Wayland socket left behind by a compositor that is gone: the file is there, nobody listens.
mkdir -m 700 "$work/runtime"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/runtime/stale-0"

failed=0
# name | environment (besides an empty XDG_RUNTIME_DIR and no display variables)
cases=(
    "no display variables|"
    "an X display nobody serves|DISPLAY=:$display"
    "xcb asked for, no DISPLAY|QT_QPA_PLATFORM=xcb"
    "wayland asked for, no compositor|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-0"
    "a stale Wayland socket|QT_QPA_PLATFORM=wayland;xcb WAYLAND_DISPLAY=stale-0"
)
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    read -r -a settings <<<"${entry#*|}"
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM \
        XDG_RUNTIME_DIR="$work/runtime" "${settings[@]}" \
        timeout 60 "$program" >"$work/out" 2>"$work/err"
    code=$?
    said=$(cat "$work/out" "$work/err")
    if [[ $code -ne 1 || $said != "$expected" ]]; then
        echo "FAIL ($name): exit status $code, said:"
        printf '%s\n' "$said"
        failed=1
    else
        echo "PASS ($name)"
    fi
done

# Offscreen by variable and by Qt's argument: the program does not end by itself.
for how in "QT_QPA_PLATFORM=offscreen" "-platform offscreen"; do
    if [[ $how == -* ]]; then
        arguments=($how) settings=()
    else
        arguments=() settings=("$how")
    fi
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM \
        XDG_RUNTIME_DIR="$work/runtime" "${settings[@]}" \
        timeout 5 "$program" "${arguments[@]}" >"$work/out" 2>"$work/err"
    code=$?
    if [[ $code -ne 124 ]] || grep -q "graphical session" "$work/err"; then
        echo "FAIL ($how): the program ended by itself with status $code:"
        cat "$work/err"
        failed=1
    else
        echo "PASS ($how): still running when it was stopped"
    fi
done
exit $failed
