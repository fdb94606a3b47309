#!/usr/bin/env bash
# Installs the build into a temporary root as a package would, checks that exactly the expected
# files land there, and runs the freedesktop validators on the installed desktop entry and
# AppStream data.
# Usage: check_install.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"
prefix=$work/root/usr
(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$work/installed"
LC_ALL=C sort "$here/installed_files.txt" | diff -u - "$work/installed"

desktop-file-validate "$prefix/share/applications/org.zelumbar.Zelumbar.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.zelumbar.Zelumbar.metainfo.xml"
python3 "$here/check_desktop_files.py" "$prefix" "$version" "$here/../../resources"
