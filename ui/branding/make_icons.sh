#!/usr/bin/env bash
# Draws the Terralux logo and icon set (ImageMagick). Output is committed; run again only
# to change the artwork.
set -euo pipefail
IM=/usr/bin/convert
cd "$(dirname "$0")/.."
out=public
mkdir -p "$out" src/assets
$IM -size 512x512 xc:none \
  -fill '#16a34a' -draw 'roundrectangle 16,16 496,496 96,96' \
  -fill '#ffffff' -draw 'path "M 256 84 C 392 132 430 268 352 366 C 306 424 206 430 158 372 C 96 298 138 158 256 84 Z"' \
  -stroke '#16a34a' -strokewidth 18 -fill none -draw 'path "M 180 392 C 230 310 270 230 300 150"' \
  -stroke '#bbf7d0' -strokewidth 14 -draw 'line 96,430 416,430' -draw 'line 136,462 376,462' \
  "$out/icon-512.png"
$IM "$out/icon-512.png" -resize 192x192 "$out/icon-192.png"
$IM "$out/icon-512.png" -resize 180x180 "$out/apple-touch-icon.png"
for s in 16 32 48; do $IM "$out/icon-512.png" -resize ${s}x${s} "$out/favicon-$s.png"; done
$IM "$out/favicon-16.png" "$out/favicon-32.png" "$out/favicon-48.png" "$out/favicon.ico"
$IM "$out/icon-512.png" -resize 256x256 src/assets/logo-terralux.png
cp src/assets/logo-terralux.png "$out/logo-terralux.png"
