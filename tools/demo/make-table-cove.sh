#!/usr/bin/env bash
# Draws the pictures of the demo's tide-pool cove (the table match-3 scene
# table_cove, reached from the shore) with ImageMagick, our own art, then
# writes its level file with make-table-cove-level.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cove=$root/demo/data/scenes/lighthouse_cove
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$cove"

# Wet rocks around two pools, drawn at half size. Each board's stone rim lies
# on the rock just outside its field (the boards cover 65,135 - 464,534 and
# 595,135 - 894,534 here, as the scene places them): inside the field it
# would lie over the edge cells, where new shells slide in over it.
$im -size 1024x768 xc:'#6d6a61' \
  -fill '#5b5850' -draw "ellipse 180,700 260,90 0,360" -draw "ellipse 900,80 200,70 0,360" \
  -fill '#1f4a55' -draw "roundrectangle 60,110 470,560 40,40" -draw "roundrectangle 540,110 950,560 40,40" \
  -fill '#9aa39d' -draw "rectangle 59,129 470,540" -draw "rectangle 589,129 900,540" \
  $png "$cove/background.png"

# A board: a pale grid of 8 x 8 cells (the left pool) or 6 x 8 (the right).
board() { # $1 columns, $2 rows, $3 file
  local w=$(($1 * 50)) h=$(($2 * 50)) grid=()
  for ((i = 1; i < $1; i++)); do grid+=(-draw "line $((i * 50)),0 $((i * 50)),$h"); done
  for ((i = 1; i < $2; i++)); do grid+=(-draw "line 0,$((i * 50)) $w,$((i * 50))"); done
  $im -size "${w}x${h}" xc:'#2a6170' -stroke '#3d7a8a' -strokewidth 2 "${grid[@]}" $png "$3"
}
board 8 8 "$cove/pool_left.png"
board 6 8 "$cove/pool_right.png"

# Five shells and a barnacle (a figure that neither falls nor moves).
shell() { # $1 colour, $2 file
  $im -size 50x50 xc:none -fill "$1" -stroke '#00000070' -strokewidth 2 -draw "polygon 25,4 46,40 4,40" \
    -stroke '#ffffff90' -draw "line 25,8 25,38" -draw "line 25,8 14,38" -draw "line 25,8 36,38" $png "$2"
}
shell '#e2553f' "$cove/shell_red.png"
shell '#4bb85a' "$cove/shell_green.png"
shell '#3a7be0' "$cove/shell_blue.png"
shell '#f0cf36' "$cove/shell_yellow.png"
shell '#a04fd0' "$cove/shell_purple.png"
$im -size 50x50 xc:none -fill '#c9c2b0' -stroke '#7d776a' -strokewidth 3 -draw "circle 25,25 25,6" \
  -fill '#7d776a' -draw "circle 25,25 25,17" $png "$cove/barnacle.png"
# The selection ring and the hint arrow (pointing right at angle 0).
$im -size 50x50 xc:none -fill none -stroke '#ffffff' -strokewidth 4 -draw "circle 25,25 25,3" $png "$cove/ring.png"
$im -size 50x50 xc:none -fill '#fff6a0' -stroke '#806a00' -strokewidth 2 \
  -draw "polygon 6,18 30,18 30,8 46,25 30,42 30,32 6,32" $png "$cove/arrow.png"
# The way back to the shore (the shore's path to the cove is make-locations.sh's).
$im -size 120x120 xc:none -fill '#d9c08f' -stroke '#8a6a3a' -strokewidth 6 \
  -draw "polygon 10,60 70,10 70,40 110,40 110,80 70,80 70,110" $png "$cove/back.png"

python3 "$(dirname "$0")/make-table-cove-level.py" "$cove/table_cove.m3bin"
