#!/usr/bin/env bash
# Runs Debian's lintian on the built package with every tag shown (errors, warnings, info,
# pedantic, experimental) and fails when it says anything at all; what it says is printed.
# FORTIFICATION is "unfortified" for a build without the optimiser (Debug), which cannot have
# _FORTIFY_SOURCE: lintian's one tag about that is then left out, and only that one.
# Usage: check_lintian.sh PACKAGE_DIR fortified|unfortified
set -euo pipefail
deb=$(ls "$1"/*.deb) fortification=$2
options=()
# As root (CI) lintian would warn about that on every run; the package is only read.
[[ $(id -u) -eq 0 ]] && options+=(--allow-root)
case $fortification in
    fortified) ;;
    unfortified) options+=(--suppress-tags hardening-no-fortify-functions) ;;
    *) echo "FAIL: fortification is '$fortification'"; exit 1 ;;
esac
status=0
said=$(lintian -EIL +pedantic "${options[@]}" "$deb" 2>&1) || status=$?
if [[ -n $said || $status -ne 0 ]]; then
    printf '%s\n' "$said"
    echo "FAIL: lintian -EIL +pedantic has something to say about $(basename "$deb") (exit $status)"
    exit 1
fi
echo "lintian -EIL +pedantic: nothing to say about $(basename "$deb")"
