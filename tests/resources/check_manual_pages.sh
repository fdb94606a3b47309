#!/usr/bin/env bash
# Checks the manual pages in the built Debian package: the English page in man1 and the Russian
# one in ru/man1, each rendered by man and groff without a warning and indexed by mandb with its
# one-line description; the English page whole in the C locale (no letter man would drop there)
# and the Russian page with the window's own texts.
# Usage: check_manual_pages.sh PACKAGE_DIR
set -euo pipefail
deb=$(ls "$1"/*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

dpkg-deb -x "$deb" "$work/root"
man=$work/root/usr/share/man
english=$man/man1/zelumbar.1.gz
russian=$man/ru/man1/zelumbar.1.gz
for page in "$english" "$russian"; do
    [[ -f $page ]] || { fail "no ${page#"$work/root"}"; continue; }
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns of ${page#"$work/root"}: $warnings"
    warnings=$(zcat "$page" | preconv -e UTF-8 | groff -man -Tutf8 -ww -z 2>&1)
    [[ -z $warnings ]] || fail "groff warns of ${page#"$work/root"}: $warnings"
    [[ $(LC_ALL=C.UTF-8 lexgrog "$page") == *'"zelumbar - '* ]] ||
        fail "mandb finds no description in ${page#"$work/root"}"
done
[[ -f $english && -f $russian ]] || exit 1

# Where the locale has no Cyrillic, man would drop every such letter of the page.
if zcat "$english" | LC_ALL=C grep -qP '[^\x00-\x7F]'; then
    fail "the English page holds letters outside ASCII: $(zcat "$english" | LC_ALL=C grep -nP '[^\x00-\x7F]' | head -3)"
fi
in_c=$(LC_ALL=C MANWIDTH=80 man -l "$english" 2>/dev/null | wc -w)
in_utf8=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$english" 2>/dev/null | wc -w)
[[ $in_c -eq $in_utf8 && $in_c -gt 500 ]] ||
    fail "the English page reads $in_c words in the C locale, $in_utf8 in C.UTF-8"
shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$russian" 2>/dev/null)
for text in 'Обзор' 'Изменить имя файла' 'Завершено!' 'Всего переименовано:' 'Выход' 'Места'; do
    grep -qF -- "$text" <<<"$shown" || fail "the Russian page does not say «$text»"
done
[[ $status -eq 0 ]] && echo "PASS: man1/zelumbar.1.gz ($in_c words) and ru/man1/zelumbar.1.gz"
exit $status
