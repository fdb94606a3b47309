#!/usr/bin/env bash
# The start after an interrupted lower-case run: the journal of a process that is gone, a file
# under its passing name, an empty placeholder beside a file still under its old name, and a
# file whose old and new names have both been taken since. The real program shows its window,
# puts the first two right behind it before «Обзор» can start a run, tells so in a box over the
# window, naming each file, and leaves the third as it was, with the journal kept for it.
# Usage: recovery_road.sh PROGRAM. With SCREENSHOTS=folder it keeps a picture of the box.
set -u
road=recovery
program=$(realpath "$1")
# shellcheck source=x_driver.sh
source "$(dirname "$(realpath "$0")")/x_driver.sh"
in_own_x_server 490 "$0" "$@"

card=$work/card
state=$work/state
mkdir -p "$card" "$state/zelumbar"
gone=999999999
printf 'photo 1\n' >"$card/zelumbar-$gone-1-IMG_0001.JPG"
printf 'photo 2\n' >"$card/IMG_0002.JPG"
: >"$card/IMG_0002.jpg"
printf 'photo 3\n' >"$card/zelumbar-$gone-3-IMG_0003.JPG"
printf 'another 3\n' >"$card/IMG_0003.JPG"
printf 'another 3, lower\n' >"$card/IMG_0003.jpg"

# The journal as the run wrote it: the last line sums up the rest (FNV-1a, 64 bits).
python3 - "$card" "$state/zelumbar/run-$gone-1-1.journal" <<'PY'
import os, sys
folder, path = sys.argv[1], sys.argv[2]
status = os.stat(folder)
body = "zelumbar run journal 1\nfolder %s\ndevice %d\ninode %d\nvolume \nprocess 999999999 1\n" % (
    folder, status.st_dev, status.st_ino)
renames = [("IMG_0001.JPG", "IMG_0001.jpg"), ("IMG_0002.JPG", "IMG_0002.jpg"),
           ("IMG_0003.JPG", "IMG_0003.jpg")]
body += "renames %d\n" % len(renames)
for old, new in renames:
    body += "free %s %s\n" % (old, new)
total = 14695981039346656037
for byte in body.encode():
    total = ((total ^ byte) * 1099511628211) % (1 << 64)
open(path, "w").write(body + "end %016x\n" % total)
PY

XDG_STATE_HOME=$state "$program" &
pid=$!
main=$(wait_window ЗЕЛУМБАР) || fail "no window at the start"
box=$(wait_window Зелумбар) || fail "no message box at the start"
sleep 0.5
shot message
# IMG_0003 stays under its passing name: the journal stays for a later start.
[[ -e $state/zelumbar/run-$gone-1-1.journal ]] || fail "the journal went while IMG_0003 is still passing"
[[ $(cat "$card/IMG_0001.jpg" 2>/dev/null) == "photo 1" ]] || fail "IMG_0001 is not under its new name"
[[ $(cat "$card/IMG_0002.JPG") == "photo 2" && ! -e $card/IMG_0002.jpg ]] ||
    fail "the placeholder of IMG_0002 is still there"
[[ $(cat "$card/zelumbar-$gone-3-IMG_0003.JPG") == "photo 3" &&
    $(cat "$card/IMG_0003.JPG") == "another 3" &&
    $(cat "$card/IMG_0003.jpg") == "another 3, lower" ]] ||
    fail "a file of another program was touched, or IMG_0003 moved"
[[ $(ls "$card" | wc -l) == 5 ]] || fail "the card holds: $(ls "$card")"
dismiss_box "$box"
kill -TERM "$pid"
wait "$pid"
code=$?
pid=
[[ $code == 143 ]] || fail "SIGTERM without a run ended the program with $code"
echo "PASS ($road)"
