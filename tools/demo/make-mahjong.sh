#!/usr/bin/env bash
# Draws the pictures of the demo's two tile-pair boards (the scenes
# mahjong_shells, opened from the shore, and mahjong_chest, opened from the
# wreck's hidden-object scene) and of the wreck itself, with ImageMagick:
# our own art, no outside images.
#
# A tile is 100 x 140: an ivory face of 80 x 122 at the top left over a
# darker body shifted 14 right and 12 down, with 6 units of shadow beyond;
# the boards set their offsets and shadows to match (14, 12, 6, 6), so the
# face is one column step wide and two row steps high.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
shells=$root/demo/data/scenes/lighthouse_shells
wreck=$root/demo/data/scenes/lighthouse_wreck
shore=$root/demo/data/scenes/lighthouse_shore
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$shells" "$wreck"

# The blank tile every symbol is drawn on.
blank=$(mktemp --suffix=.png)
trap 'rm -f "$blank"' EXIT
$im -size 100x140 xc:none \
  -fill '#00000040' -draw "roundrectangle 20,18 99,139 10,10" \
  -fill '#b59a6a' -stroke '#7d6744' -strokewidth 2 -draw "roundrectangle 14,12 93,133 10,10" \
  -fill '#f4ecd8' -stroke '#a8946c' -strokewidth 2 -draw "roundrectangle 1,1 79,121 10,10" \
  $png "$blank"

# A tile with a symbol drawn on its face: $1 = file, the rest = draw options.
tile() {
  local file=$1
  shift
  $im "$blank" "$@" $png "$file"
}

# Eight shells and stones: the normal tiles.
tile "$shells/tile_scallop.png" -fill '#e07a3a' -stroke '#9c4a1c' -strokewidth 2 \
  -draw "path 'M 40,30 L 16,78 Q 40,96 64,78 Z'" -draw "line 40,30 28,84" -draw "line 40,30 52,84" -draw "line 40,30 40,88"
tile "$shells/tile_snail.png" -fill none -stroke '#6a4a8c' -strokewidth 5 \
  -draw "arc 18,38 62,82 0,360" -draw "arc 28,48 52,72 90,360" -fill '#6a4a8c' -draw "circle 40,60 40,56"
tile "$shells/tile_pearl.png" -fill '#ffffff' -stroke '#8c8c9c' -strokewidth 3 -draw "circle 40,60 40,36" \
  -stroke none -fill '#d8d8e8' -draw "circle 48,52 48,46"
tile "$shells/tile_coral.png" -fill none -stroke '#d8412f' -strokewidth 6 \
  -draw "line 40,96 40,40" -draw "line 40,70 22,48" -draw "line 40,60 58,36" -draw "line 22,48 20,32"
tile "$shells/tile_starfish.png" -fill '#e8a52a' -stroke '#9c6a10' -strokewidth 2 \
  -draw "polygon 40,26 47,50 72,50 52,64 60,90 40,74 20,90 28,64 8,50 33,50"
tile "$shells/tile_mussel.png" -fill '#2f3f6f' -stroke '#141c38' -strokewidth 3 \
  -draw "ellipse 40,60 16,32 0,360" -stroke '#6f8fc8' -draw "line 40,32 40,88"
tile "$shells/tile_pebble.png" -fill '#7fa08a' -stroke '#4a6a54' -strokewidth 3 \
  -draw "roundrectangle 14,40 66,82 18,18" -fill '#a8c8b0' -stroke none -draw "ellipse 32,52 10,6 0,360"
tile "$shells/tile_urchin.png" -fill '#3a2a4a' -stroke '#3a2a4a' -strokewidth 3 -draw "circle 40,60 40,44" \
  -draw "line 40,24 40,96" -draw "line 14,60 66,60" -draw "line 22,40 58,80" -draw "line 58,40 22,80"
# Two specials: the lantern's flame and the keeper's key.
tile "$shells/tile_flame.png" -fill '#ffcc33' -stroke '#c8401c' -strokewidth 3 \
  -draw "path 'M 40,24 Q 64,60 52,84 Q 40,98 28,84 Q 16,60 40,24 Z'" -stroke none -fill '#fff2a8' \
  -draw "ellipse 40,76 7,12 0,360"
tile "$shells/tile_key.png" -fill none -stroke '#b8862a' -strokewidth 6 -draw "circle 40,40 40,26" \
  -draw "line 40,54 40,96" -draw "line 40,80 54,80" -draw "line 40,92 52,92"

# The frame round the chosen tile's face.
$im -size 80x122 xc:none -fill none -stroke '#ffd84a' -strokewidth 6 -draw "roundrectangle 3,3 76,118 10,10" \
  $png "$shells/selection.png"
# The table: a sheet of driftwood under a 12 x 16 board of 80 x 61 steps
# (drawn at half size).
$im -size 480x488 xc:'#8a6a48' -fill '#7a5c3c' -draw "rectangle 0,60 480,64" -draw "rectangle 0,180 480,184" \
  -draw "rectangle 0,300 480,304" -draw "rectangle 0,420 480,424" \
  -fill none -stroke '#4a3420' -strokewidth 6 -draw "rectangle 3,3 476,484" $png "$shells/table.png"
# The beach behind it, drawn at half size.
$im -size 1024x768 gradient:'#9cc8e0-#e8d6a8' -fill '#d9c08f' -draw "rectangle 0,560 1024,768" \
  $png "$shells/background.png"
# Two buttons: back to the location, and a hint.
$im -size 200x80 xc:none -fill '#6a4a2a' -stroke '#3a2410' -strokewidth 4 -draw "roundrectangle 2,2 197,77 16,16" \
  $png "$shells/button.png"

# The shell box on the shore that opens the shell board.
$im -size 120x90 xc:none -fill '#9c7a4a' -stroke '#5a4020' -strokewidth 4 -draw "roundrectangle 4,16 116,86 8,8" \
  -stroke none -fill '#f4ecd8' -draw "roundrectangle 20,30 48,72 4,4" -draw "roundrectangle 56,30 84,72 4,4" \
  -fill '#e07a3a' -draw "circle 34,50 34,42" -fill '#6a4a8c' -draw "circle 70,50 70,42" \
  $png "$shore/shell_box.png"
# The wreck on the shore leading to its hidden-object scene.
$im -size 200x120 xc:none -fill '#5a3c22' -stroke '#2a1a0c' -strokewidth 4 \
  -draw "polygon 6,60 194,60 170,112 30,112" -draw "line 100,60 90,6" $png "$shore/wreck.png"

# The wreck's hold: planks in the dark, drawn at half size; the objects to
# find, the sea chest that opens the chest board, and the way back.
$im -size 1024x768 xc:'#2a1e14' -fill '#3a2a1c' \
  -draw "polygon 0,100 1024,40 1024,120 0,180" -draw "polygon 0,300 1024,260 1024,340 0,380" \
  -draw "polygon 0,520 1024,500 1024,580 0,600" $png "$wreck/background.png"
$im -size 160x120 xc:none -fill '#7a5230' -stroke '#3a2410' -strokewidth 4 -draw "roundrectangle 4,30 156,116 8,8" \
  -fill '#b8862a' -draw "rectangle 70,56 90,80" -fill '#8a6038' -draw "roundrectangle 4,6 156,36 12,12" \
  $png "$wreck/chest.png"
$im -size 90x90 xc:none -fill none -stroke '#c8a040' -strokewidth 6 -draw "circle 45,45 45,14" \
  $png "$wreck/ring.png"
$im -size 60x120 xc:none -fill '#4a7a3a' -stroke '#20401a' -strokewidth 3 -draw "roundrectangle 14,20 46,116 10,10" \
  -fill '#c8b080' -draw "rectangle 20,4 40,22" $png "$wreck/bottle.png"
$im -size 110x70 xc:none -fill '#9c9c9c' -stroke '#4a4a4a' -strokewidth 3 -draw "ellipse 55,35 50,28 0,360" \
  -fill '#4a4a4a' -draw "circle 55,35 55,26" $png "$wreck/compass.png"
$im -size 100x110 xc:none -fill none -stroke '#8a96a4' -strokewidth 8 -draw "circle 50,16 50,7" \
  -draw "line 50,25 50,100" -draw "line 28,40 72,40" \
  -draw "line 12,62 31,84" -draw "line 31,84 50,92" -draw "line 50,92 69,84" -draw "line 69,84 88,62" \
  $png "$wreck/anchor.png"
$im -size 120x260 xc:none -stroke '#7a5a33' -strokewidth 8 -draw "line 20,0 20,260" -draw "line 100,0 100,260" \
  -strokewidth 6 -draw "line 20,30 100,30" -draw "line 20,90 100,90" -draw "line 20,150 100,150" \
  -draw "line 20,210 100,210" $png "$wreck/ladder.png"
