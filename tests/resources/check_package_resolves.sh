#!/usr/bin/env bash
# Asks apt to install the package on a Debian system with nothing installed yet: an empty dpkg
# status, so that every dependency has to come from the archive. Only simulated, so it needs
# no network, only the package lists of `apt-get update`.
# Usage: check_package_resolves.sh PACKAGE_DIR   (exits 77, skipped, without package lists)
set -euo pipefail
deb=$(readlink -f "$(ls "$1"/*.deb)") # apt takes a path with a slash as a file
if ! ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
    echo "no apt package lists here; run apt-get update"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/status"
apt-get install --simulate --no-install-recommends \
    -o Dir::State::status="$work/status" -o Debug::NoLocking=true "$deb" >"$work/plan" 2>&1 || {
    cat "$work/plan"
    exit 1
}
grep -q '^Inst zelumbar ' "$work/plan" || { cat "$work/plan"; echo "FAIL: apt would not install zelumbar"; exit 1; }
echo "apt would install $(grep -c '^Inst ' "$work/plan") packages on an empty system, zelumbar among them"
