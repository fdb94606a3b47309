#!/usr/bin/env bash
# Renders the application icon's PNGs and the Windows icon from icons/zelumbar.svg.
# Writes into icons/ beside this script, or into the folder given as the first argument.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/icons}
mkdir -p "$out"
for size in 16 32 48 96; do
    rsvg-convert --width="$size" --height="$size" --format=png \
        --output="$out/zelumbar-$size.png" "$here/icons/zelumbar.svg"
done
python3 "$here/make_ico.py" "$out/zelumbar.ico" "$out"/zelumbar-{16,32,48,96}.png
