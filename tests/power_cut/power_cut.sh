#!/usr/bin/env bash
# Cuts the power under a run on a card: boots user-mode Linux (the kernel of scripts/uml-kernel)
# with the host's root through hostfs, the card as its first disk (FAT32 or exFAT, mounted as a
# desktop mounts a card) and the journals' ext4 as its second, runs the engine's run KIND over
# the card's photos (power_cut_driver) and kills the whole machine at a random moment, during
# the run or up to 40 s after it reported done. The disk images then hold what the machine's
# kernel had written out, no more. Then it checks the card with fsck -n, boots again, repairs
# as the program does at its start (itself cut in some rounds, then repaired once more) and
# audits the card: every photo once, under its old or its planned name, with its content, and
# under its planned name where the run had reported done before the cut.
# A first round is not cut: it times the run and shows the audit passes on a finished run.
# The rounds after it go in lanes, each a machine with images of its own; their moments are
# drawn before, so that a seed replays them whatever the lanes.
# Exits 1 when any round's audit fails, 77 (skipped) where the machine cannot be had.
#
# Usage: power_cut.sh vfat|exfat numbered|extension|lower DRIVER [--no-sync]
# Environment: ZELUMBAR_POWER_CUTS  cuts to make (10)
#              ZELUMBAR_POWER_CUT_SEED  seed of the cuts' moments (printed; random when unset)
#              ZELUMBAR_POWER_CUT_PHOTOS  photos on the card (2000)
#              ZELUMBAR_POWER_CUT_LANES  machines at once (3: most of a round is waiting)
#              ZELUMBAR_POWER_CUT_NO_SYNC=1  as --no-sync: the engine's syncfs does nothing
#              ZELUMBAR_POWER_CUT_DURING_ONLY=1  every cut during the run (the same draws)
#              ZELUMBAR_POWER_CUT_RUN_TIME  the run's time, in s, that cuts during it fall within
#                (measured by the first round when unset)
#              ZELUMBAR_POWER_CUT_WRITEBACK  the machine's delay, in hundredths of a second, before
#                its kernel writes a changed block by itself (vm.dirty_expire_centisecs and
#                vm.dirty_writeback_centisecs): a short one makes a run of seconds meet the
#                write-back as a run of minutes meets the usual 30 s (unset: the kernel's own)
set -euo pipefail

skip() {
  echo "skipped: $*"
  exit 77
}

[[ $# -ge 3 && ($1 == vfat || $1 == exfat) ]] || {
  echo "usage: $0 vfat|exfat numbered|extension|lower DRIVER [--no-sync]" >&2
  exit 2
}
fs=$1 kind=$2 driver=$(realpath "$3")
no_sync=${4:-}
# The same through ctest: the stage without the runs' card sync, which should then fail.
[[ ${ZELUMBAR_POWER_CUT_NO_SYNC:-} == 1 ]] && no_sync=--no-sync
top=$(cd "$(dirname "$0")/../.." && pwd)
kernel=$("$top/scripts/uml-kernel" --print) || skip "no user-mode Linux kernel (scripts/uml-kernel)"
command -v "mkfs.$fs" >/dev/null || skip "no mkfs.$fs"
command -v "fsck.$fs" >/dev/null || skip "no fsck.$fs"
command -v mkfs.ext4 >/dev/null || skip "no mkfs.ext4 (Debian package e2fsprogs)"
command -v setsid >/dev/null || skip "no setsid"

cuts=${ZELUMBAR_POWER_CUTS:-10}
during_only=${ZELUMBAR_POWER_CUT_DURING_ONLY:-0}
lanes=${ZELUMBAR_POWER_CUT_LANES:-3}
photos=${ZELUMBAR_POWER_CUT_PHOTOS:-2000}
writeback=${ZELUMBAR_POWER_CUT_WRITEBACK:-}
[[ -z $writeback || $writeback =~ ^[1-9][0-9]*$ ]] || {
  echo "ZELUMBAR_POWER_CUT_WRITEBACK: hundredths of a second, not $writeback" >&2
  exit 2
}
seed=${ZELUMBAR_POWER_CUT_SEED:-$((($(date +%s%N) / 1000) % 32768))}
RANDOM=$seed
echo "power cut $fs $kind${no_sync:+ $no_sync}${writeback:+, write-back after ${writeback}0 ms}:" \
  "$cuts cuts of a run over $photos photos, seed $seed" \
  "(ZELUMBAR_POWER_CUT_SEED=$seed replays them)"

base=$(mktemp -d "${TMPDIR:-/tmp}/zelumbar-power-cut-XXXXXX")
uml_pid=
# Every machine still up, of every lane, goes with the stage.
cleanup() {
  local pid
  for pid in $(cat "$base"/lane*/uml.pid 2>/dev/null); do
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
  rm -rf "$base"
}
trap cleanup EXIT

# The images every round starts from: the card filled once, an empty journal disk.
truncate -s 256M "$base/card.filled"
if [[ $fs == vfat ]]; then
  mkfs.vfat -F 32 -n ZELUMBAR "$base/card.filled" >/dev/null
  card_options=shortname=mixed,utf8=1,showexec
  # "flush" writes a file out as it is closed, as a desktop mounts a card; not while filling.
  run_options=$card_options,flush
else
  mkfs.exfat -L ZELUMBAR "$base/card.filled" >/dev/null
  card_options=iocharset=utf8,errors=remount-ro
  run_options=$card_options
fi
truncate -s 64M "$base/disk.empty"
mkfs.ext4 -q -F "$base/disk.empty"

# One init per phase. Each mounts the card and the journal disk; one that is cut sleeps until
# the power goes, one that is not unmounts both and powers the machine off.
write_init() {
  local name=$1 options=$2 body=$3 ending=$4
  {
    echo '#!/bin/sh'
    echo "work=$(printf '%q' "$work") driver=$(printf '%q' "$driver")"
    echo "folder=$(printf '%q' "$folder") journals=$(printf '%q' "$journals")"
    echo "kind=$kind photos=$photos no_sync=$no_sync"
    echo 'mount -t proc proc /proc'
    if [[ -n $writeback ]]; then
      echo "echo $writeback >/proc/sys/vm/dirty_expire_centisecs"
      echo "echo $writeback >/proc/sys/vm/dirty_writeback_centisecs"
    fi
    cat <<EOF
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="\$work/home" LANG=C.UTF-8
mount -t $fs -o $options /dev/ubda "\$work/card" 2>>"\$work/output" &&
  mount -t ext4 /dev/ubdb "\$work/disk" 2>>"\$work/output" && echo mounted >>"\$work/output"
$body
EOF
    if [[ $ending == cut ]]; then
      echo 'sleep 3600'
    else
      cat <<'EOF'
umount "$work/card" 2>>"$work/output" && umount "$work/disk" 2>>"$work/output" &&
  echo unmounted >>"$work/output"
echo o >/proc/sysrq-trigger
sleep 60
EOF
    fi
  } >"$work/$name"
  chmod +x "$work/$name"
}
# A lane: its folder, the places where its machine mounts the disks, its inits.
set_lane() {
  work=$base/lane$1 folder=$base/lane$1/card/DCIM journals=$base/lane$1/disk/zelumbar
  mkdir -p "$work/card" "$work/disk" "$work/home"
  write_init init.fill "$card_options" \
    '"$driver" fill "$folder" "$photos" >>"$work/output" 2>&1' clean
  local run='"$driver" run "$kind" "$folder" "$journals" $no_sync >>"$work/output" 2>&1'
  write_init init.run "$run_options" "$run" cut
  write_init init.run-clean "$run_options" "$run" clean
  local repair='"$driver" repair "$journals" >>"$work/output" 2>&1'
  local audit='"$driver" audit "$kind" "$folder" "$journals" "$photos" >>"$work/output" 2>&1'
  write_init init.repair "$run_options" "$repair" cut
  write_init init.repair-audit "$run_options" "$repair; $audit" clean
}
# Each round starts from the filled card and the empty journal disk.
fresh_images() {
  cp --sparse=always "$base/card.filled" "$work/card.img"
  cp --sparse=always "$base/disk.empty" "$work/disk.img"
}

# Boots the machine in a process group of its own, so that one kill takes all its processes.
boot() {
  rm -f "$work/output"
  touch "$work/output"
  setsid "$kernel" mem=384M quiet rootfstype=hostfs rootflags=/ rw \
    ubd0="$work/card.img" ubd1="$work/disk.img" init="$work/$1" con=null con0=null,fd:1 \
    ssl=null </dev/null >>"$work/uml.log" 2>&1 &
  uml_pid=$!
  echo "$uml_pid" >"$work/uml.pid"
}
# The power cut: every process of the machine at once, nothing written after.
cut_power() {
  kill -KILL -- "-$uml_pid" 2>/dev/null || true
  wait "$uml_pid" 2>/dev/null || true
  uml_pid=
  rm -f "$work/uml.pid"
}
# Waits for the machine to power itself off, at most $1 s; fails after cutting it.
wait_off() {
  local waited=0
  while kill -0 "$uml_pid" 2>/dev/null; do
    if ((waited >= $1 * 10)); then
      cut_power
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$uml_pid" 2>/dev/null || true
  uml_pid=
  rm -f "$work/uml.pid"
}
# Waits for a line starting with $1 in the machine's output, at most $2 s.
wait_line() {
  local waited=0
  until grep -q "^$1" "$work/output"; do
    if ((waited >= $2 * 20)) || ! kill -0 "$uml_pid" 2>/dev/null; then
      grep -q "^$1" "$work/output" && return 0
      return 1
    fi
    sleep 0.05
    waited=$((waited + 1))
  done
}
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# A random number of seconds from 0 to $1, to the hundredth.
random_seconds() {
  awk -v r=$((RANDOM * 32768 + RANDOM)) -v max="$1" 'BEGIN { printf "%.2f", r / 1073741824 * max }'
}
failed_boot() {
  echo "the machine did not $1; its output and its kernel's last lines:" >&2
  cat "$work/output" >&2
  tail -n 20 "$work/uml.log" >&2
  exit 1
}
# fsck -n of the card image: "clean", "dirty only" where it finds nothing but the flag a
# mounted card bears until it is unmounted, or its findings on one line.
check_card() {
  local found
  found=$("fsck.$fs" -n "$work/card.img" 2>&1) && {
    echo clean
    return
  }
  found=$(echo "$found" | grep -v -e '^fsck\.' -e '^exfatprogs' -e '^Checking' -e '^$' \
    -e "^$work/card.img: " -e 'differences between boot sector and its backup' \
    -e 'mostly harmless' -e '^  65:01/00$' -e 'Not automatically fixing this' \
    -e 'Dirty bit is set' -e 'removing dirty bit' -e 'Leaving filesystem unchanged' || true)
  if [[ -z $found ]]; then
    echo "dirty only"
  else
    echo "$found" | head -n 4 | tr '\n' ';' | cut -c 1-240
  fi
}

set_lane 0
fresh_images
boot init.fill
wait_off 600 && grep -q '^unmounted' "$work/output" || failed_boot "fill the card"
grep "^filled" "$work/output" || failed_boot "fill the card"
cp --sparse=always "$work/card.img" "$base/card.filled"

# Repairs (once more where $1 says the repair is cut) and audits; prints the round's findings
# and sets round_failed.
repair_and_audit() {
  local repair_cut=$1 moment=$2
  round_failed=0
  fsck_after_cut=$(check_card)
  if [[ $repair_cut == yes ]]; then
    boot init.repair
    wait_line 'repair started' 60 || failed_boot "start the repair"
    sleep "$moment"
    cut_power
    echo "  repair cut $moment s after it started: $(grep '^repair done' "$work/output" ||
      echo 'before it was done')"
    echo "  fsck.$fs after the repair's cut: $(check_card)"
  fi
  boot init.repair-audit
  wait_off 600 || failed_boot "repair and audit the card"
  grep -e '^repair done' -e '^not put right' -e '^fault' "$work/output" | head -n 12 | sed 's/^/  /'
  audit=$(grep '^audit' "$work/output") || failed_boot "audit the card"
  echo "  $audit"
  grep -q '^unmounted' "$work/output" || echo "  the card did not unmount"
  grep -q '^unmounted' "$work/output" && ! grep -q '^fault' "$work/output" || round_failed=1
  echo "  fsck.$fs after the repair: $(check_card)"
}

# The round not cut: the run's time, and an audit that passes where nothing was cut.
fresh_images
boot init.run-clean
wait_line started 60 || failed_boot "start the run"
started=$(now)
wait_line done 1200 || failed_boot "end the run"
run_time=$(elapsed "$started" "$(now)")
wait_off 600 || failed_boot "unmount the card after the run"
echo "round 0, not cut: $(grep '^done' "$work/output"), in $run_time s"
# The cuts during the run fall within the time this round took, or the one given to replay them.
run_time=${ZELUMBAR_POWER_CUT_RUN_TIME:-$run_time}
echo "cuts during the run within $run_time s (ZELUMBAR_POWER_CUT_SEED=$seed" \
  "ZELUMBAR_POWER_CUT_RUN_TIME=$run_time replay every moment)"
repair_and_audit no 0
[[ $audit == *" $photos under their planned names" ]] || round_failed=1
[[ $round_failed == 0 ]] || {
  echo "the audit fails on a run that was not cut" >&2
  exit 1
}

# The moments of every round, drawn in order: whether the run or only the write-back after it
# is cut and when, whether the repair is cut too and when.
declare -a cut_during cut_moment repair_cut repair_moment
for ((round = 1; round <= cuts; round++)); do
  repair_cut[round]=no
  ((RANDOM % 3 == 0)) && repair_cut[round]=yes
  repair_moment[round]=$(random_seconds 3)
  if ((RANDOM % 2 == 0)) || [[ $during_only == 1 ]]; then
    cut_during[round]=yes cut_moment[round]=$(random_seconds "$run_time")
  else
    cut_during[round]=no cut_moment[round]=$(random_seconds 40)
  fi
done

# One round: the run cut, the repair and the audit; its lines go to round.N.log, its counts
# to round.N.counts.
cut_round() {
  local round=$1 started seen_done= cut done_line when moment
  fresh_images
  boot init.run
  wait_line started 60 || failed_boot "start the run"
  started=$(now)
  if [[ ${cut_during[round]} == yes ]]; then
    sleep "${cut_moment[round]}"
  else
    wait_line done 1200 || failed_boot "end the run"
    # The run's end as this side saw it: the first look that found its line.
    seen_done=$(now)
    sleep "${cut_moment[round]}"
  fi
  cut=$(now)
  cut_power
  if done_line=$(grep '^done' "$work/output"); then
    when=after
    moment="$(elapsed "$started" "$cut") s after the start"
    [[ -n $seen_done ]] && moment+=", $(elapsed "$seen_done" "$cut") s after"
    moment+=" «${done_line}»"
  else
    when=during
    moment="$(elapsed "$started" "$cut") s after the start, during the run"
  fi
  echo "round $round: power cut $moment"
  repair_and_audit "${repair_cut[round]}" "${repair_moment[round]}"
  echo "  fsck.$fs after the cut: $fsck_after_cut"
  # Once the run has said it is done, its renames are on the card: none goes back.
  local planned reverted=0
  planned=$(echo "$audit" | sed -E 's/.* ([0-9]+) under their planned names$/\1/')
  if [[ $when == after && $planned != "$photos" ]]; then
    reverted=$((photos - planned))
    echo "  fault: $reverted photos not under their planned names after «done»"
    round_failed=1
  fi
  local damaged=0
  [[ $fsck_after_cut == clean || $fsck_after_cut == "dirty only" ]] || damaged=1
  echo "$when $(echo "$audit" | sed -E 's/.* ([0-9]+) lost, ([0-9]+) empty, ([0-9]+) doubled, ([0-9]+) wrong content, ([0-9]+) stray.*/\1 \2 \3 \4 \5/') $round_failed $damaged $reverted" \
    >"$base/round.$round.counts"
}

for ((lane = 0; lane < lanes; lane++)); do
  (
    set_lane "$lane"
    for ((round = lane + 1; round <= cuts; round += lanes)); do
      cut_round "$round" >"$base/round.$round.log" 2>&1
    done
  ) &
done
wait || true

declare -A total=([during]=0 [after]=0 [lost]=0 [empty]=0 [doubled]=0 [wrong]=0 [stray]=0
  [failed]=0 [damaged]=0 [lost_during]=0 [lost_after]=0 [reverted]=0)
for ((round = 1; round <= cuts; round++)); do
  cat "$base/round.$round.log" 2>/dev/null || true
  if ! read -r when lost empty doubled wrong stray failed damaged reverted <"$base/round.$round.counts"; then
    echo "  round $round did not end" >&2
    total[failed]=$((total[failed] + 1))
    continue
  fi
  total[$when]=$((total[$when] + 1)) total[lost_$when]=$((total[lost_$when] + lost))
  total[lost]=$((total[lost] + lost)) total[empty]=$((total[empty] + empty))
  total[doubled]=$((total[doubled] + doubled)) total[wrong]=$((total[wrong] + wrong))
  total[stray]=$((total[stray] + stray)) total[failed]=$((total[failed] + failed))
  total[damaged]=$((total[damaged] + damaged)) total[reverted]=$((total[reverted] + reverted))
done

echo "power cut $fs $kind, seed $seed: $cuts cuts (${total[during]} during the run," \
  "${total[after]} after it), photos lost ${total[lost]} (${total[lost_during]} in cuts during" \
  "the run, ${total[lost_after]} after it), empty ${total[empty]}, doubled ${total[doubled]}," \
  "wrong content ${total[wrong]}, stray entries ${total[stray]}, not under their planned" \
  "names after «done» ${total[reverted]};" \
  "fsck.$fs found damage after ${total[damaged]} cuts; ${total[failed]} rounds failed"
[[ ${total[failed]} == 0 ]]
