#!/usr/bin/env bash
# Checks the built Debian package: its name and version, that it holds exactly the installed
# files, that its Depends name the package of every library the program links directly and
# of what it loads at run time (Qt's X11 platform plugin and SVG icon engine, the stand-in font,
# Qt's translations) and not qt6-qpa-plugins, that it
# recommends Qt's Wayland plugin, that its changelog is of this version, that the maintainer,
# the changelog's signature and the copyright's contact are the maker, and what lintian does not
# look at in the program: no RUNPATH, and the stack protector.
# Usage: check_debian_package.sh PACKAGE_DIR PROJECT_VERSION INSTALLED_FILES "MAKER <EMAIL>"
set -euo pipefail
deb=$(ls "$1"/*.deb) version=$2 installed_files=$3 maker=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == zelumbar ]] || { echo "FAIL: the package is named $(field Package)"; status=1; }
[[ $(field Version) == "$version" ]] || { echo "FAIL: the package version is $(field Version)"; status=1; }
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || { echo "FAIL: the architecture is $(field Architecture)"; status=1; }

dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/files"
LC_ALL=C sort "$installed_files" | diff -u - "$work/files" || { echo "FAIL: the package holds other files"; status=1; }

# Names only, without versions and alternatives' bars.
depends=$(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g' | sort -u)
needed=(libqt6svg6 fonts-liberation qt6-translations-l10n)
dpkg-deb -x "$deb" "$work/root"
# The package that owns a library; with merged /usr, dpkg may know it under /lib or /usr/lib.
owner() {
    local path
    [[ -n $1 ]] || { echo "FAIL: ldd does not say where a library is" >&2; echo "?"; return; }
    path=$(readlink -f "$1")
    for candidate in "$path" "${path#/usr}" "/usr$path"; do
        dpkg -S "$candidate" 2>/dev/null | cut -d: -f1 | head -1 && return
    done
    echo "FAIL: no package owns $1" >&2
    echo "?"
}
program=$work/root/usr/bin/zelumbar
ldd "$program" >"$work/ldd"
for soname in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
    # "libx.so => /path (address)", or "/path/ld-linux.so (address)" for the loader itself.
    needed+=("$(owner "$(awk -v so="$soname" '($1 == so && $2 == "=>") { print $3 }
        index($1, "/") == 1 && substr($1, length($1) - length(so)) == "/" so { print $1 }' "$work/ldd")")")
done
# The package of Qt's X11 platform plugin, which the program loads to open its window.
xcb=$(find /usr/lib -path '*/qt6/plugins/platforms/libqxcb.so' -print -quit)
needed+=("$(owner "$xcb")")
# On Debian 12 it holds the VNC platform plugin alone, which the program never loads.
grep -qx qt6-qpa-plugins <<<"$depends" && { echo "FAIL: Depends names qt6-qpa-plugins"; status=1; }
for package in "${needed[@]}"; do
    grep -qx "$package" <<<"$depends" || { echo "FAIL: Depends does not name $package"; status=1; }
done
# Each package once: a name given by hand beside the one that dpkg-shlibdeps finds.
twice=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort | uniq -d)
[[ -z $twice ]] || { echo "FAIL: Depends names more than once: $twice"; status=1; }
echo "Depends: $(field Depends)"

[[ $(field Recommends) == qt6-wayland ]] || { echo "FAIL: the package recommends '$(field Recommends)'"; status=1; }
first_entry=$(zcat "$work/root/usr/share/doc/zelumbar/changelog.gz" | head -1)
[[ $first_entry == "zelumbar ($version) "* ]] || { echo "FAIL: the changelog begins with: $first_entry"; status=1; }
[[ $(field Maintainer) == "$maker" ]] || { echo "FAIL: the maintainer is $(field Maintainer)"; status=1; }
signature=$(zcat "$work/root/usr/share/doc/zelumbar/changelog.gz" | grep -m1 '^ -- ')
[[ $signature == " -- $maker  "* ]] || { echo "FAIL: the changelog is signed: $signature"; status=1; }
contact=$(grep -m1 '^Upstream-Contact: ' "$work/root/usr/share/doc/zelumbar/copyright")
[[ $contact == "Upstream-Contact: $maker" ]] || { echo "FAIL: the copyright says $contact"; status=1; }
dynamic=$(readelf --dynamic "$program")
if grep -E 'RUNPATH|RPATH' <<<"$dynamic"; then
    echo "FAIL: the program keeps a library search path"
    status=1
fi
grep -q '__stack_chk_fail' <<<"$(objdump --dynamic-syms "$program")" || { echo "FAIL: the program has no stack protector"; status=1; }
exit $status
