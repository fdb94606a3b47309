#!/usr/bin/env bash
# Puts the start's repair in front of what a power cut under a run leaves on a real card: the
# kernel inside user-mode Linux (scripts/uml-kernel) writes the photos of a FAT32 or exFAT card
# and makes the renames the run had made, cut_states.py then edits the card image's own bytes
# into the states a cut leaves (both spellings of one file, an empty entry under the new name
# with or without the old one, an entry whose clusters are free, two names of one file, a
# passing name beside a name of its file), the machine boots again, writes the run's journal as
# the run writes it and repairs twice, as two starts would. fsck -n before and after: the repair
# must leave no finding that was not there before, and every entry's clusters where they were.
# Its report and the folder after it are pinned in repair_states_FS.txt;
# ZELUMBAR_POWER_CUT_REPIN=1 writes them there instead.
# Exits 1 when the repair harms the card or says other than pinned, 77 (skipped) where the
# machine cannot be had.
#
# Usage: repair_states.sh vfat|exfat DRIVER
# Environment: ZELUMBAR_POWER_CUT_REPIN=1  pins the outcome instead of comparing it
#              ZELUMBAR_POWER_CUT_KEEP_CLUSTER=1  the empty entry beside the whole file keeps
#                the file's first cluster (cut_states.py --keep-cluster); compared against the
#                same pinned outcome, as the entry holds none of the file's content
set -euo pipefail

skip() {
  echo "skipped: $*"
  exit 77
}

[[ $# -eq 2 && ($1 == vfat || $1 == exfat) ]] || {
  echo "usage: $0 vfat|exfat DRIVER" >&2
  exit 2
}
fs=$1 driver=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
pinned=$here/repair_states_$fs.txt
kernel=$("$top/scripts/uml-kernel" --print) || skip "no user-mode Linux kernel (scripts/uml-kernel)"
command -v "mkfs.$fs" >/dev/null || skip "no mkfs.$fs"
command -v "fsck.$fs" >/dev/null || skip "no fsck.$fs"
command -v mkfs.ext4 >/dev/null || skip "no mkfs.ext4 (Debian package e2fsprogs)"
command -v python3 >/dev/null || skip "no python3"
command -v setsid >/dev/null || skip "no setsid"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelumbar-repair-states-XXXXXX")
uml_pid=
cleanup() {
  [[ -n $uml_pid ]] && kill -KILL -- "-$uml_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# 4 KiB clusters on both, as the pinned cluster counts are of them, and enough of them for FAT32.
truncate -s 320M "$work/card.img"
if [[ $fs == vfat ]]; then
  mkfs.vfat -F 32 -s 8 -n ZELUMBAR "$work/card.img" >/dev/null
  # As the program's runs meet a card: mounted as a desktop mounts it.
  options=shortname=mixed,utf8=1,showexec,flush
else
  mkfs.exfat -c 4096 -L ZELUMBAR "$work/card.img" >/dev/null
  options=iocharset=utf8,errors=remount-ro
fi
truncate -s 64M "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img"
mkdir -p "$work/card" "$work/disk" "$work/home"
folder=$work/card/DCIM journals=$work/disk/zelumbar

# The run over IMG_0001.JPG … IMG_0014.JPG: Фото<n>.JPG, but for photos 3, 13 and 14, whose
# extensions go to lower case (new names differing only in letter case, which a run makes
# through a passing name of its process). It had renamed photos 1 to 9 when the power went, and
# was at 13 and 14; 10 to 12 it never reached.
process=30000
renames=()
for n in 1 2 3 4 5 6 7 8 9 13 14 10 11 12; do
  old=$(printf 'IMG_%04d.JPG' "$n")
  case $n in
  3 | 13 | 14) renames+=("$old=${old%.JPG}.jpg") ;;
  *) renames+=("$old=Фото$n.JPG") ;;
  esac
done
# What the kernel writes: the photos, every rename the run made but photo 3's, whose second
# entry cut_states.py writes (on a card that ignores letter case the kernel has no way to list
# one file under both spellings), and the moves through the passing names that were cut.
moves=
for rename in "${renames[@]:0:9}"; do
  [[ $rename == IMG_0003.JPG=* ]] ||
    moves+=" mv \"\$folder/${rename%%=*}\" \"\$folder/${rename#*=}\" &&"
done
moves+=" mv \"\$folder/IMG_0013.JPG\" \"\$folder/zelumbar-$process-13-IMG_0013.JPG\" &&"
moves+=" mv \"\$folder/IMG_0014.JPG\" \"\$folder/zelumbar-$process-14-IMG_0014.JPG\" &&"
moves+=" mv \"\$folder/zelumbar-$process-14-IMG_0014.JPG\" \"\$folder/IMG_0014.jpg\" &&"

write_init() {
  local name=$1 body=$2
  {
    echo '#!/bin/sh'
    echo "work=$(printf '%q' "$work") driver=$(printf '%q' "$driver")"
    echo "folder=$(printf '%q' "$folder") journals=$(printf '%q' "$journals")"
    cat <<EOF
mount -t proc proc /proc
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="\$work/home" LANG=C.UTF-8
mount -t $fs -o $options /dev/ubda "\$work/card" 2>>"\$work/output" &&
  mount -t ext4 /dev/ubdb "\$work/disk" 2>>"\$work/output" && echo mounted >>"\$work/output"
$body
umount "\$work/card" 2>>"\$work/output" && umount "\$work/disk" 2>>"\$work/output" &&
  echo unmounted >>"\$work/output"
echo o >/proc/sysrq-trigger
sleep 60
EOF
  } >"$work/$name"
  chmod +x "$work/$name"
}
# The machine's commands; what they say goes to the output that the stage reads.
# shellcheck disable=SC2016
out='>>"$work/output" 2>&1'
write_init init.write "\"\$driver\" fill \"\$folder\" 14 $out &&$moves echo moved $out"
# Each name of the folder as the kernel sees it: the size stat gives for it.
# shellcheck disable=SC2016
listing='(cd "$folder" && for name in *; do stat -c "  %n: %s bytes" -- "$name"; done)'
# shellcheck disable=SC2016
repair='"$driver" repair "$journals" --full'
write_init init.repair "\"\$driver\" journal \"\$folder\" \"\$journals\" $process ${renames[*]} $out
echo 'first start:' $out
$repair $out
echo 'the folder after it, as the kernel lists it:' $out
$listing $out
echo 'second start:' $out
$repair $out
echo \"journals left: \$(ls \"\$journals\" | wc -l)\" $out"

# Boots the machine on the two images, in a process group of its own, and waits at most 300 s
# for it to power itself off.
boot() {
  : >"$work/output"
  setsid "$kernel" mem=256M quiet rootfstype=hostfs rootflags=/ rw \
    ubd0="$work/card.img" ubd1="$work/disk.img" init="$work/$1" con=null con0=null,fd:1 \
    ssl=null </dev/null >>"$work/uml.log" 2>&1 &
  uml_pid=$!
  local waited=0
  while kill -0 "$uml_pid" 2>/dev/null && ((waited < 3000)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -KILL -- "-$uml_pid" 2>/dev/null || true
  wait "$uml_pid" 2>/dev/null || true
  uml_pid=
  grep -q '^unmounted' "$work/output" || {
    echo "the machine did not $2; its output and its kernel's last lines:" >&2
    cat "$work/output" >&2
    tail -n 20 "$work/uml.log" >&2
    exit 1
  }
}
# fsck -n's findings, one a line, without its banner and counts.
findings() {
  "fsck.$fs" -n "$work/card.img" 2>&1 | grep -v -e '^fsck\.' -e '^exfatprogs' -e '^Checking' \
    -e '^$' -e "^$work/card.img: " -e 'Leaving filesystem unchanged' -e '^  65:01/00$' || true
}

boot init.write "write the photos"
grep -q '^moved' "$work/output" || {
  echo "the renames were not made:" >&2
  cat "$work/output" >&2
  exit 1
}
echo "the states, in the card's bytes:"
keep_cluster=
[[ ${ZELUMBAR_POWER_CUT_KEEP_CLUSTER:-} == 1 ]] && keep_cluster=--keep-cluster
python3 "$here/cut_states.py" make "$work/card.img" DCIM "$process" $keep_cluster | sed 's/^/  /'
findings >"$work/fsck.before"
python3 "$here/cut_states.py" list "$work/card.img" DCIM >"$work/entries.before"
boot init.repair "repair the card"
findings >"$work/fsck.after"
python3 "$here/cut_states.py" list "$work/card.img" DCIM >"$work/entries.after"

echo "fsck.$fs -n before the repair:"
sed 's/^/  /' "$work/fsck.before"
echo "fsck.$fs -n after it:"
sed 's/^/  /' "$work/fsck.after"
echo "the folder's entries before the repair, from the card's bytes:"
sed 's/^/  /' "$work/entries.before"
echo "after it:"
sed 's/^/  /' "$work/entries.after"
echo "the machine:"
sed 's/^/  /' "$work/output"

harm=0
# Nothing that fsck finds now that it did not find before: no cluster freed that an entry
# holds, no new cross-link, no chain lost. fsck.vfat -n tells what its own repair would leave,
# and that already frees the chain of an entry it truncates: the entries' own bytes below are
# the closer look.
if new=$(grep -vxF -f "$work/fsck.before" "$work/fsck.after"); then
  echo "harm: fsck.$fs finds what it did not before the repair:" >&2
  echo "$new" | sed 's/^/  /' >&2
  harm=1
fi
# The card never in error: the kernel makes a card read-only at the first one it meets (a chain
# that ends on a free cluster, say), and no step of the repair needs to read a file.
if errors=$(grep -e 'FAT-fs' -e 'exFAT-fs' "$work/uml.log"); then
  echo "harm: the kernel met errors on the card:" >&2
  echo "$errors" | sed 's/^/  /' >&2
  harm=1
fi
# Every entry that holds clusters is still there with them: one may go to another name, none
# may go, be cut short or lose its clusters (the entries of both spellings, of free clusters,
# of two names alike). An exFAT entry whose size spans no cluster holds none, whatever its
# first cluster says.
held() {
  grep -v ', no clusters' "$1" | sed -n -E 's/^[^:]+: (first cluster [1-9][0-9]*, .*)$/\1/p' |
    sort
}
gone=$(comm -23 <(held "$work/entries.before") <(held "$work/entries.after"))
if [[ -n $gone ]]; then
  echo "harm: entries the repair removed, cut short or freed:" >&2
  echo "$gone" | sed 's/^/  /' >&2
  harm=1
fi
for name in IMG_0003.JPG IMG_0003.jpg Фото6.JPG IMG_0007.JPG Фото7.JPG IMG_0013.JPG \
  zelumbar-$process-13-IMG_0013.JPG IMG_0014.jpg zelumbar-$process-14-IMG_0014.JPG; do
  grep -qxF "$(grep "^$name: " "$work/entries.before")" "$work/entries.after" || {
    echo "harm: $name is not as it was: $(grep "^$name: " "$work/entries.after" || echo gone)" >&2
    harm=1
  }
done

# What the first start must tell of each state, whatever is pinned: both spellings and two names
# of one file doubled, the empty file without its old name emptied, the empty entry beside the
# whole file gone and the file under its old name, the passing names beside a name of their file
# left; none of the entries kept put right.
first=$(sed -n '/^first start:/,/^repair done/p' "$work/output")
for told in "doubled IMG_0003.JPG / IMG_0003.jpg" "doubled IMG_0007.JPG / Фото7.JPG" \
  "emptied Фото4.JPG" "put right IMG_0005.JPG -> IMG_0005.JPG" \
  "not put right zelumbar-$process-13-IMG_0013.JPG: File exists" \
  "not put right zelumbar-$process-14-IMG_0014.JPG: File exists"; do
  grep -qxF "  $told" <<<"$first" || {
    echo "the repair does not tell «$told»" >&2
    harm=1
  }
done
if wrong=$(grep -E '^  put right (IMG_000[3467]|Фото[67]|IMG_001[34])' <<<"$first"); then
  echo "the repair tells as put right what it left: $wrong" >&2
  harm=1
fi

# What is pinned: the repair's report, the kernel's listing and the entries after it, without
# what another machine's mkfs or clock may set otherwise (cluster numbers, the journal's name).
{
  echo "# What the repair leaves of the states cut_states.py makes on $fs: its reports at two"
  echo "# starts, the folder as the kernel lists it, its entries from the card's bytes, and"
  echo "# fsck.$fs -n after it. Written by tests/power_cut/repair_states.sh with"
  echo "# ZELUMBAR_POWER_CUT_REPIN=1."
  sed -n '/^first start:/,$p' "$work/output" | grep -v '^unmounted' |
    sed "s|$work|WORK|g"
  echo "entries:"
  sed -E 's/first cluster [0-9]+, //; s/^/  /' "$work/entries.after"
  echo "fsck.$fs -n:"
  sed -E 's/date [0-9:]+ [A-Z][a-z]+ [0-9]+ [0-9]+/date …/; s/0x[0-9a-f]+/0x…/g
    s/\([0-9]+ vs\. really [0-9]+\)/(… vs. really …)/
    s/free cluster \([0-9]+\)/free cluster (…)/; s/^/  /' "$work/fsck.after"
} | sed '/^$/d' >"$work/outcome"
# An outcome that harms the card is never pinned: shown against the pinned one, and failed.
if ((harm)); then
  diff -u "$pinned" "$work/outcome" >&2 || true
  echo "repair states $fs: the repair harms the card or does not tell what it found (above)" >&2
  exit 1
elif [[ ${ZELUMBAR_POWER_CUT_REPIN:-} == 1 ]]; then
  cp "$work/outcome" "$pinned"
  echo "pinned in $pinned"
elif ! diff -u "$pinned" "$work/outcome"; then
  echo "the repair's outcome is not the pinned one (above, - pinned, + now);" \
    "ZELUMBAR_POWER_CUT_REPIN=1 pins it" >&2
  exit 1
fi
echo "repair states $fs: the outcome as pinned, the card no worse"
