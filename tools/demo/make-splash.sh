#!/usr/bin/env bash
# Draws the demo's splash pictures with ImageMagick: our own art, no outside images.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/demo
im=/usr/bin/convert
png="-strip -define png:exclude-chunks=date,time"

mkdir -p "$out/splash" "$out/data/splash"

# The game's title card: a night sky over hills with a lantern glow.
$im -size 1024x768 gradient:'#0b1030-#3a2f5a' \
  -fill '#1c2a1c' -draw "ellipse 250,820 520,260 0,360" \
  -fill '#243524' -draw "ellipse 800,860 560,300 0,360" \
  -fill '#ffd27a' -draw "circle 512,330 512,372" \
  -fill '#fff2c2' -draw "circle 512,330 512,350" \
  -fill '#e9e4f5' -font DejaVu-Serif-Bold -pointsize 64 -gravity north -annotate +0+470 'The Lantern Keeper' \
  -fill '#b8b0d0' -font DejaVu-Sans -pointsize 24 -gravity north -annotate +0+560 'a Strova demo' \
  $png "$out/splash/splash.png"

# The engine's card.
$im -size 1024x768 xc:'#101418' \
  -fill none -stroke '#6fb3d2' -strokewidth 10 -draw "roundrectangle 312,234 712,534 40,40" \
  -stroke none -fill '#6fb3d2' -font DejaVu-Sans-Bold -pointsize 72 -gravity center -annotate +0-10 'STROVA' \
  -fill '#8a9aa6' -font DejaVu-Sans -pointsize 22 -gravity center -annotate +0+90 'adventure engine' \
  $png "$out/data/splash/PelluxLogoStatic.png"
echo "splash pictures written under $out"
