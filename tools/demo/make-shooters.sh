#!/usr/bin/env bash
# Draws the pictures of the demo's two shooter minigames with ImageMagick,
# our own art: the reef (the ball-chain shooter, scene zuma) and the dunes
# (the bubble shooter, scene bubbleshooter), both reached from the tide-pool
# cove, and the two signposts in the cove that lead there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
reef=$root/demo/data/scenes/lighthouse_reef
dunes=$root/demo/data/scenes/lighthouse_dunes
cove=$root/demo/data/scenes/lighthouse_cove
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$reef" "$dunes"

# A ball of a colour: a shiny sphere (40 x 40, shown 80 units wide).
ball() { # $1 colour, $2 highlight, $3 file
  $im -size 40x40 xc:none -fill "$1" -stroke '#00000070' -strokewidth 2 -draw "circle 20,20 20,2" \
    -stroke none -fill "$2" -draw "ellipse 14,13 6,4 0,360" $png "$3"
}
# The same ball with a white star: a special ball.
special() { # $1 colour, $2 file
  $im -size 40x40 xc:none -fill "$1" -stroke '#ffffff' -strokewidth 2 -draw "circle 20,20 20,2" \
    -stroke none -fill '#ffffff' -draw "polygon 20,7 23,16 32,16 25,22 28,31 20,26 12,31 15,22 8,16 17,16" \
    $png "$2"
}
# A signpost with an arrow and a coloured disc naming the place.
signpost() { # $1 colour, $2 file
  $im -size 130x90 xc:none -fill '#7a5a33' -draw "rectangle 60,40 70,90" \
    -fill '#c9a66b' -stroke '#5e4426' -strokewidth 3 -draw "polygon 5,10 105,10 125,30 105,50 5,50" \
    -stroke none -fill "$1" -draw "circle 35,30 35,18" $png "$2"
}
# The way back: an arrow pointing left.
back() { # $1 file
  $im -size 80x80 xc:none -fill '#f0e6d0' -stroke '#403020' -strokewidth 3 \
    -draw "polygon 8,40 40,10 40,28 72,28 72,52 40,52 40,70" $png "$1"
}

# --- The reef ----------------------------------------------------------------------------
# Sand with a winding channel (the path of the balls), drawn at half size.
$im -size 1024x768 xc:'#e1cc95' \
  -fill none -stroke '#c9b07a' -strokewidth 44 -draw "stroke-linecap round" -draw "stroke-linejoin round" \
  -draw "line 75,75 500,65" -draw "line 500,65 900,115" -draw "line 900,115 910,280" -draw "line 910,280 650,325" \
  -draw "line 650,325 200,325" -draw "line 200,325 110,425" -draw "line 110,425 200,480" \
  -draw "line 200,480 675,460" \
  -stroke none -fill '#bfa46c' -draw "ellipse 512,620 140,40 0,360" \
  $png "$reef/background.png"
# The picture of the element the balls are drawn in place of: empty.
$im -size 4x4 xc:none $png "$reef/render.png"
ball '#d8412f' '#f29a8c' "$reef/ball_red.png"
ball '#3fae4a' '#9fe0a4' "$reef/ball_green.png"
ball '#2f6fd8' '#9cbcf2' "$reef/ball_blue.png"
ball '#e8c52a' '#f8ec9e' "$reef/ball_yellow.png"
special '#d8412f' "$reef/special_red.png"
special '#3fae4a' "$reef/special_green.png"
special '#2f6fd8' "$reef/special_blue.png"
special '#e8c52a' "$reef/special_yellow.png"
# A bomb: a black ball with a fuse; a slow ball: a pale blue ball with a
# snail's spiral.
$im -size 40x40 xc:none -fill '#202020' -draw "circle 20,22 20,5" -stroke '#a0703a' -strokewidth 3 \
  -draw "line 20,5 27,0" -stroke none -fill '#ffb000' -draw "circle 28,2 28,0" $png "$reef/bomb.png"
$im -size 40x40 xc:none -fill '#a8d8f0' -stroke '#00000070' -strokewidth 2 -draw "circle 20,20 20,2" \
  -fill none -stroke '#306080' -strokewidth 3 -draw "arc 10,10 30,30 0,300" -draw "arc 15,15 25,25 0,300" \
  $png "$reef/slow.png"
# The stones that mark the path's bends, and the whirlpool at its end.
$im -size 24x24 xc:none -fill '#8f8a80' -stroke '#5e5a53' -strokewidth 2 -draw "circle 12,12 12,3" \
  $png "$reef/stone.png"
$im -size 70x70 xc:none -fill '#1c3f4a' -draw "circle 35,35 35,2" -fill none -stroke '#4f8fa0' -strokewidth 4 \
  -draw "arc 12,12 58,58 0,270" -draw "arc 22,22 48,48 90,360" $png "$reef/whirlpool.png"
# The gun: a conch shell with its mouth pointing down.
$im -size 60x90 xc:none -fill '#f2d8c0' -stroke '#9a6a50' -strokewidth 3 \
  -draw "polygon 30,86 8,40 14,12 30,4 46,12 52,40" -fill '#e8a890' -draw "ellipse 30,74 10,12 0,360" \
  $png "$reef/gun.png"
back "$reef/back.png"

# --- The dunes ---------------------------------------------------------------------------
$im -size 1024x768 xc:'#d9b979' -fill '#cda56a' -draw "ellipse 120,650 200,120 0,360" \
  -draw "ellipse 930,120 180,110 0,360" $png "$dunes/background.png"
# The table: a frame of driftwood around dark sand (400 x 600, shown 800 x 1200).
$im -size 400x600 xc:'#5a4630' -fill none -stroke '#a07c50' -strokewidth 8 -draw "rectangle 4,4 395,595" \
  -stroke '#c04040' -strokewidth 2 -draw "line 8,565 392,565" $png "$dunes/table.png"
$im -size 4x4 xc:none $png "$dunes/render.png"
ball '#d8412f' '#f29a8c' "$dunes/bubble_red.png"
ball '#3fae4a' '#9fe0a4' "$dunes/bubble_green.png"
ball '#2f6fd8' '#9cbcf2' "$dunes/bubble_blue.png"
ball '#e8c52a' '#f8ec9e' "$dunes/bubble_yellow.png"
special '#8b3fc4' "$dunes/bubble_star.png"
# The cannonball: dark iron with a rivet ring.
$im -size 40x40 xc:none -fill '#3a3a40' -stroke '#101010' -strokewidth 2 -draw "circle 20,20 20,2" \
  -fill none -stroke '#8a8a90' -draw "circle 20,20 20,10" $png "$dunes/cannonball.png"
# The gun: a driftwood launcher pointing down.
$im -size 60x90 xc:none -fill '#8a6a40' -stroke '#4a3520' -strokewidth 3 \
  -draw "roundrectangle 16,4 44,86 10,10" -fill '#4a3520' -draw "circle 30,80 30,72" $png "$dunes/gun.png"
back "$dunes/back.png"

# --- The cove's signposts ----------------------------------------------------------------
signpost '#d8412f' "$cove/to_reef.png"
signpost '#2f6fd8' "$cove/to_dunes.png"
