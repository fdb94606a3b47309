#!/usr/bin/env bash
# The real program in an X server: the title the window manager reads is exactly the designed
# caption, and closing the window ends the program with exit code 0.
# Usage (inside xvfb-run): real_window_test.sh PROGRAM SEND-CLOSE-REQUEST
set -u
program=$1
send_close_request=$2
export LC_ALL=C.UTF-8

timeout 60 "$program" &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --classname '^zelumbar$' | head -n 1)
if [[ -z $window ]]; then
    echo "FAIL: no window of the program appeared"
    kill "$pid" 2>/dev/null
    exit 1
fi

failed=0
for property in WM_NAME _NET_WM_NAME; do
    title=$(xprop -id "$window" -notype "$property")
    if [[ $title != "$property = \"ЗЕЛУМБАР\"" ]]; then
        echo "FAIL: $title, expected $property = \"ЗЕЛУМБАР\""
        failed=1
    fi
done

"$send_close_request" "$window"
wait "$pid"
code=$?
if [[ $code -ne 0 ]]; then
    echo "FAIL: the program ended with exit code $code after its window was closed"
    failed=1
fi

[[ $failed -eq 0 ]] && echo "PASS: title and exit code"
exit $failed
