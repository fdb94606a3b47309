#!/usr/bin/env bash
# Unpacks the package into a temporary root and starts its program on a virtual X display:
# the window must appear with the application's icon and the WM_CLASS that the desktop entry
# names, close on the close request and leave the program with exit code 0.
# Usage: check_package_starts.sh PACKAGE_DIR SEND-CLOSE-REQUEST
set -euo pipefail
if [[ -z ${DISPLAY:-} ]]; then
    # Its own range of display numbers, so that it does not race other tests' xvfb-run -a.
    exec xvfb-run -a -n $((200 + RANDOM % 100)) -s "-screen 0 1024x768x24" "$0" "$@"
fi
deb=$(ls "$1"/*.deb)
send_close_request=$2
work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
status=0

XDG_RUNTIME_DIR=$work "$work/root/usr/bin/zelumbar" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
[[ -n $window ]] || { echo "FAIL: no window appeared"; exit 1; }

wm_class=$(xprop -id "$window" WM_CLASS | sed 's/^.* = "\([^"]*\)".*/\1/')
expected=$(sed -n 's/^StartupWMClass=//p' "$work"/root/usr/share/applications/*.desktop)
[[ $wm_class == "$expected" ]] || { echo "FAIL: WM_CLASS is $wm_class, the entry names $expected"; status=1; }
# Qt may set the icon just after the window is mapped: give it a moment before judging.
for _ in $(seq 50); do
    xprop -id "$window" _NET_WM_ICON >"$work/icon" 2>&1 || true
    grep -q 'Icon (16 x 16)' "$work/icon" && break
    sleep 0.2
done
grep -q 'Icon (16 x 16)' "$work/icon" || { echo "FAIL: the window has no 16 px icon: $(head -c 200 "$work/icon")"; status=1; }

"$send_close_request" "$window"
code=0
timeout 60 tail --pid="$pid" -f /dev/null || { echo "FAIL: the program did not end on the close request"; exit 1; }
wait "$pid" || code=$?
pid=
[[ $code == 0 ]] || { echo "FAIL: the program ended with $code"; status=1; }
exit $status
