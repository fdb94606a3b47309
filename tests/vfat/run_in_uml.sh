#!/usr/bin/env bash
# Runs one test program on the kernel's own vfat: boots user-mode Linux (Debian's
# user-mode-linux) with the host's root through hostfs and a fresh FAT32 image as its disk,
# loads the package's vfat module, mounts the image as a desktop mounts a card, runs the program
# there and exits with its status. The program finds the card in ZELUMBAR_VFAT_FOLDER, and its
# temporary folders on the card too (TMPDIR). After the run the image is checked with fsck.vfat.
# With --fs=exfat the card is an exFAT image on the kernel's own exFAT instead, in the kernel of
# scripts/uml-kernel (Debian's has no exFAT module); the program finds it in the same variable.
# Exits 77 (skipped) where user-mode Linux is missing or does not start.
#
# Usage: run_in_uml.sh [--fs=vfat|--fs=exfat] PROGRAM [ARGUMENT...]
set -euo pipefail

skip() {
  echo "skipped: $*"
  exit 77
}

fs=vfat
case ${1:-} in
--fs=vfat | --fs=exfat)
  fs=${1#--fs=}
  shift
  ;;
esac
[[ $# -ge 1 ]] || {
  echo "usage: $0 [--fs=vfat|--fs=exfat] PROGRAM [ARGUMENT...]" >&2
  exit 2
}
# A program built with AddressSanitizer finds no room for its shadow memory in user-mode
# Linux's address space.
grep -qa __asan_init "$1" && skip "$1 is built with AddressSanitizer"
if [[ $fs == vfat ]]; then
  kernel=$(command -v linux.uml || true)
  [[ -n $kernel ]] || skip "no linux.uml (Debian package user-mode-linux)"
  modules=$(find /usr/lib/uml/modules -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1)
  [[ -n $modules && -f $modules/kernel/fs/fat/vfat.ko ]] ||
    skip "no vfat module of user-mode Linux under /usr/lib/uml/modules"
  command -v mkfs.vfat >/dev/null || skip "no mkfs.vfat (Debian package dosfstools)"
  command -v insmod >/dev/null || skip "no insmod (Debian package kmod)"
  # The options a desktop (udisks) gives a card, but for "flush", which writes each file out
  # at its close and makes a file take 0.1 s here.
  options=shortname=mixed,utf8=1
else
  # exFAT is built into this kernel: no module to load.
  kernel=$("$(dirname "$0")/../../scripts/uml-kernel" --print) ||
    skip "no user-mode Linux kernel with exFAT (scripts/uml-kernel builds it)"
  modules=
  command -v mkfs.exfat >/dev/null || skip "no mkfs.exfat (Debian package exfatprogs)"
  options=iocharset=utf8,errors=remount-ro
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelumbar-$fs-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/card" "$work/home"
truncate -s 256M "$work/image"
if [[ $fs == vfat ]]; then
  mkfs.vfat -F 32 -n ZELUMBAR "$work/image" >/dev/null
else
  mkfs.exfat -L ZELUMBAR "$work/image" >/dev/null
fi

# The init of user-mode Linux: mounts the card with the options above.
command=$(printf '%q ' "$@")
{
  echo '#!/bin/sh'
  echo "work=$(printf '%q' "$work")"
  cat <<'EOF'
mount -t proc proc /proc
echo booted >"$work/booted"
EOF
  echo "modules=$(printf '%q' "$modules")"
  cat <<'EOF'
for module in nls/nls_cp437 nls/nls_iso8859-1 fat/fat fat/vfat; do
  [ -n "$modules" ] && insmod "$modules/kernel/fs/$module.ko" 2>>"$work/output"
done
EOF
  echo "fs=$fs options=$options"
  cat <<'EOF'
if mount -t "$fs" -o "$options" /dev/ubda "$work/card" 2>>"$work/output"; then
  mkdir "$work/card/tmp"
EOF
  echo "  cd $(printf '%q' "$PWD")"
  echo "  export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=\"\$work/home\" LANG=C.UTF-8"
  echo "  export TMPDIR=\"\$work/card/tmp\" ZELUMBAR_VFAT_FOLDER=\"\$work/card\""
  if [[ -n ${ZELUMBAR_PROOF_REPIN:-} ]]; then
    echo "  export ZELUMBAR_PROOF_REPIN=1"
  fi
  echo "  $command >>\"\$work/output\" 2>&1"
  cat <<'EOF'
  echo $? >"$work/status"
  rm -rf "$work/card/tmp"
  umount "$work/card" 2>>"$work/output" || echo 1 >"$work/status"
fi
echo o >/proc/sysrq-trigger
sleep 60
EOF
} >"$work/init"
chmod +x "$work/init"

# No console input; the kernel's own messages go to a log shown only when it fails to start.
started=$(date +%s)
timeout 1800 "$kernel" mem=512M quiet rootfstype=hostfs rootflags=/ rw \
  ubd0="$work/image" init="$work/init" con=null con0=null,fd:1 ssl=null \
  </dev/null >"$work/uml.log" 2>&1 || true
if [[ ! -f $work/booted ]]; then
  tail -n 20 "$work/uml.log"
  skip "user-mode Linux did not start"
fi
cat "$work/output" 2>/dev/null || true
echo "user-mode Linux on $fs: $(($(date +%s) - started)) s"
if [[ ! -f $work/status ]]; then
  tail -n 20 "$work/uml.log"
  echo "the program did not end inside user-mode Linux" >&2
  exit 1
fi
status=$(cat "$work/status")
if ! "fsck.$fs" -n "$work/image" >"$work/fsck" 2>&1; then
  cat "$work/fsck"
  echo "fsck.$fs finds the card damaged" >&2
  exit 1
fi
exit "$status"
