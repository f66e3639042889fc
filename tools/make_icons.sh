#!/bin/sh
# Renders resources/logo.svg into the logo and the program's icon. Both are checked in, so a build does not run this.
# Needs the packages librsvg2-bin and icoutils.
set -eu
resources=$(dirname "$0")/../resources
work=$(mktemp -d)
trap 'rm -r "$work"' EXIT

for size in 16 20 24 32 40 48 64 256; do
    rsvg-convert --width $size --height $size "$resources/logo.svg" --output "$work/$size.png"
done
cp "$work/64.png" "$resources/logo.png"
icotool --create --output "$resources/icon.ico" "$work"/??.png --raw "$work/256.png"
