#!/usr/bin/env bash
# Runs Debian's lintian on the built package with every tag shown (errors, warnings, info,
# pedantic, experimental) and fails when it says anything at all; what it says is printed.
# Usage: check_lintian.sh PACKAGE_DIR
set -euo pipefail
deb=$(ls "$1"/*.deb)
# As root (CI) lintian would warn about that on every run; the package is only read.
as_root=()
[[ $(id -u) -eq 0 ]] && as_root=(--allow-root)
status=0
said=$(lintian -EIL +pedantic "${as_root[@]}" "$deb" 2>&1) || status=$?
if [[ -n $said || $status -ne 0 ]]; then
    printf '%s\n' "$said"
    echo "FAIL: lintian -EIL +pedantic has something to say about $(basename "$deb") (exit $status)"
    exit 1
fi
echo "lintian -EIL +pedantic: nothing to say about $(basename "$deb")"
