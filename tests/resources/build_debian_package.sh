#!/usr/bin/env bash
# Builds the Debian package of the build folder with CPack into OUT_DIR, for the package checks.
# CPack runs in the build folder: it first brings the build up to date there.
# Usage: build_debian_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
cd "$build"
cpack --config CPackConfig.cmake -G DEB -B "$out" >"$out/cpack.log" || {
    cat "$out/cpack.log"
    exit 1
}
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
