#!/usr/bin/env bash
# Installs the build into a temporary root as a package would, checks that exactly the expected
# files land there, and runs the freedesktop validators on the installed desktop entry and
# AppStream data.
# Usage: check_install.sh BUILD_DIR INSTALLED_FILES PROJECT_VERSION RESOURCES_DIR APP_ID HOMEPAGE
#        MAKER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 installed_files=$2
shift 2 # the rest is for check_desktop_files.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"
prefix=$work/root/usr
(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$work/installed"
LC_ALL=C sort "$installed_files" | diff -u - "$work/installed"

desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net --explain "$prefix"/share/metainfo/*.metainfo.xml
python3 "$here/check_desktop_files.py" "$prefix" "$@"
