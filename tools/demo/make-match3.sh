#!/usr/bin/env bash
# Draws the pictures of the demo's match-3 pool (the scene match3_pond) and
# the puzzle box on the stair landing that leads there, with ImageMagick:
# our own art, no outside images. Gems are flat shapes in five colours; the
# star gems are the special figures a match of four or more makes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
pond=$root/demo/data/scenes/lighthouse_pond
stairs=$root/demo/data/scenes/lighthouse_stairs
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$pond"

# The rock pool: sand around dark water, drawn at half size. The basin holds
# the board (1024, 770 in scene units) with a 30-unit rim of water around it;
# its top lies below the HUD's message banner (down to 150 units).
$im -size 1024x768 xc:'#d9c08f' \
  -fill '#c7ab78' -draw "ellipse 200,120 160,60 0,360" -draw "ellipse 880,660 200,70 0,360" \
  -fill '#23515c' -draw "roundrectangle 230,90 794,680 60,60" \
  -fill '#2c6470' -draw "ellipse 512,385 240,280 0,360" \
  $png "$pond/background.png"

# The board: a stone frame with a 7 x 8 grid of 140-unit cells (drawn at half size).
grid=()
for i in 1 2 3 4 5 6; do grid+=(-draw "line $((i * 70)),0 $((i * 70)),560"); done
for i in 1 2 3 4 5 6 7; do grid+=(-draw "line 0,$((i * 70)) 490,$((i * 70))"); done
$im -size 490x560 xc:'#1b3b44' -stroke '#2f5a66' -strokewidth 2 "${grid[@]}" \
  -fill none -stroke '#8c8577' -strokewidth 8 -draw "rectangle 4,4 485,555" \
  $png "$pond/board.png"

# A gem of a colour: a round stone with a lighter facet.
gem() { # $1 = colour, $2 = facet colour, $3 = file
  $im -size 70x70 xc:none -fill "$1" -stroke '#00000060' -strokewidth 3 -draw "circle 35,35 35,6" \
    -stroke none -fill "$2" -draw "ellipse 27,25 10,7 0,360" $png "$3"
}
# The same gem with a white star: the special figure of its colour.
star() { # $1 = colour, $2 = file
  $im -size 70x70 xc:none -fill "$1" -stroke '#ffffff' -strokewidth 3 -draw "circle 35,35 35,6" \
    -stroke none -fill '#ffffff' -draw "polygon 35,12 41,29 58,29 44,39 50,56 35,46 20,56 26,39 12,29 29,29" \
    $png "$2"
}
gem '#d8412f' '#f29a8c' "$pond/gem_red.png";       star '#d8412f' "$pond/star_red.png"
gem '#3fae4a' '#9fe0a4' "$pond/gem_green.png";     star '#3fae4a' "$pond/star_green.png"
gem '#2f6fd8' '#9cbcf2' "$pond/gem_blue.png";      star '#2f6fd8' "$pond/star_blue.png"
gem '#e8c52a' '#f8ec9e' "$pond/gem_yellow.png";    star '#e8c52a' "$pond/star_yellow.png"
gem '#8b3fc4' '#cfa2ee' "$pond/gem_purple.png";    star '#8b3fc4' "$pond/star_purple.png"

# A red gem held by two iron bands: it cannot be moved.
$im "$pond/gem_red.png" -fill '#3b3b3b' -draw "rectangle 0,22 70,30" -draw "rectangle 0,42 70,50" \
  $png "$pond/gem_red_locked.png"
# A pebble that never falls.
$im -size 70x70 xc:none -fill '#8f8a80' -stroke '#5e5a53' -strokewidth 3 -draw "roundrectangle 8,12 62,60 16,16" \
  $png "$pond/pebble.png"
# The ring drawn over the selected gems, and the flash over a new star.
$im -size 70x70 xc:none -fill none -stroke '#ffffff' -strokewidth 5 -draw "circle 35,35 35,3" \
  $png "$pond/selection.png"
$im -size 70x70 xc:none -fill '#ffffffa0' -draw "circle 35,35 35,10" $png "$pond/flash.png"
# The tutorial's hand: a double arrow from one gem to the gem it swaps with,
# drawn inside the two cells' column by their right edge (at half size: 20 by
# 100 for 40 by 200 units).
$im -size 20x100 xc:none -fill '#ffffff' -stroke '#303030' -strokewidth 2 \
  -draw "polygon 10,2 19,22 13,22 13,78 19,78 10,98 1,78 7,78 7,22 1,22" $png "$pond/hand.png"
# The way back up: a rope ladder.
$im -size 120x260 xc:none -stroke '#7a5a33' -strokewidth 8 -draw "line 20,0 20,260" -draw "line 100,0 100,260" \
  -strokewidth 6 -draw "line 20,30 100,30" -draw "line 20,90 100,90" -draw "line 20,150 100,150" \
  -draw "line 20,210 100,210" $png "$pond/ladder.png"

# The puzzle box on the stair landing: a wooden box with gems in its lid.
$im -size 130x100 xc:none -fill '#7a5230' -stroke '#4a2f1a' -strokewidth 4 -draw "roundrectangle 4,20 126,96 8,8" \
  -stroke none -fill '#d8412f' -draw "circle 30,58 30,46" -fill '#3fae4a' -draw "circle 65,58 65,46" \
  -fill '#2f6fd8' -draw "circle 100,58 100,46" -fill '#9c6d40' -draw "rectangle 8,6 122,22" \
  $png "$stairs/puzzle_box.png"
