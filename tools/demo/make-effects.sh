#!/usr/bin/env bash
# Draws the pictures of the demo's visual effects with ImageMagick: the vase
# that bursts and the sign that crumbles on the stair landing, the rope and
# its hooks over the wall lamp, and the logbook whose page turns in the boat
# close-up. Our own art, flat colours, 8-bit channels.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
stairs=$root/demo/data/scenes/lighthouse_stairs
boat=$root/demo/data/scenes/lighthouse_shore/zz_boat
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"

# A blue clay vase with a pale band.
$im -size 160x240 xc:none \
  -fill '#2f5f9a' -draw "ellipse 80,150 70,85 0,360" -draw "rectangle 55,20 105,80" \
  -fill '#3f76b8' -draw "ellipse 80,22 34,12 0,360" \
  -fill '#d8e4f0' -draw "rectangle 12,140 148,160" \
  $png "$stairs/vase.png"

# A weathered board on a post: "MIND THE STEP" in three painted strokes.
$im -size 300x200 xc:none \
  -fill '#5a3e28' -draw "rectangle 140,120 160,200" \
  -fill '#a77b4f' -stroke '#5a3e28' -strokewidth 8 -draw "rectangle 8,8 292,128" \
  -stroke '#f2e6c8' -strokewidth 10 -draw "line 40,50 260,50" -draw "line 40,85 200,85" \
  $png "$stairs/sign.png"

# A short stretch of twisted rope, drawn along its length by the effect.
$im -size 24x64 xc:'#8b6a3e' \
  -stroke '#5e4526' -strokewidth 4 -draw "line 0,0 24,16" -draw "line 0,24 24,40" -draw "line 0,48 24,64" \
  $png "$stairs/rope.png"

# A brass hook in the wall.
$im -size 40x40 xc:none -fill '#8a6a2e' -draw "circle 20,20 20,4" -fill '#c9a85a' -draw "circle 20,20 20,12" \
  $png "$stairs/hook.png"

# The keeper's logbook lying open, and the two faces of its turning page.
$im -size 500x320 xc:none \
  -fill '#5a2e1c' -draw "roundrectangle 0,0 499,319 12,12" \
  -fill '#efe4c6' -draw "rectangle 14,12 246,306" -draw "rectangle 254,12 486,306" \
  -stroke '#8f8060' -strokewidth 3 \
  -draw "line 40,60 220,60" -draw "line 40,100 220,100" -draw "line 40,140 200,140" \
  $png "$boat/logbook.png"
$im -size 232x294 xc:'#efe4c6' -stroke '#3a5f8a' -strokewidth 4 \
  -draw "line 24,50 200,50" -draw "line 24,90 200,90" -draw "line 24,130 180,130" -draw "circle 116,220 116,190" \
  $png "$boat/page_front.png"
$im -size 232x294 xc:'#e6d8b4' -stroke '#8a3a2a' -strokewidth 4 \
  -draw "line 24,50 200,50" -draw "line 24,90 160,90" -draw "rectangle 60,160 170,250" \
  $png "$boat/page_back.png"
