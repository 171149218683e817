#!/usr/bin/env bash
# Draws the pictures of the demo's untangle puzzle (the scene mg_untangle,
# fishing nets drying on the beach, reached from the shore) with
# ImageMagick: our own art, no outside images. The posts are the pins; the
# rope pieces are stamped along every rope between two posts, tan while it
# is free and red while it crosses another or meets one too sharply.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
nets=$root/demo/data/scenes/lighthouse_nets
shore=$root/demo/data/scenes/lighthouse_shore
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$nets"

# Dry sand under a drying frame of four poles, drawn at half size. The frame
# keeps clear of the back arrow and of the HUD's buttons at the lower corners.
$im -size 1024x768 xc:'#e3cf98' \
  -fill '#d6c089' -draw "ellipse 180,120 170,60 0,360" -draw "ellipse 860,680 200,70 0,360" \
  -fill none -stroke '#8a6a3a' -strokewidth 10 -draw "rectangle 150,115 874,690" \
  -stroke '#6e522c' -strokewidth 14 -draw "point 150,115" -draw "point 874,115" \
  -draw "point 150,690" -draw "point 874,690" \
  $png "$nets/background.png"

# A post seen from above: a wooden disc with its rings.
$im -size 40x40 xc:none -fill '#7a5230' -stroke '#3f2a17' -strokewidth 3 -draw "circle 20,20 20,3" \
  -fill none -stroke '#a57a4c' -strokewidth 2 -draw "circle 20,20 20,10" $png "$nets/post.png"

# A piece of rope: a twisted strand across the picture.
rope() { # $1 = colour, $2 = twist colour, $3 = file
  $im -size 12x6 xc:none -fill "$1" -draw "rectangle 0,1 11,4" \
    -stroke "$2" -strokewidth 1 -draw "line 2,1 5,4" -draw "line 8,1 11,4" $png "$3"
}
rope '#c9a66b' '#8f6f3e' "$nets/rope.png"
rope '#d8412f' '#8c1f14' "$nets/rope_tangled.png"

# The sign shown once every rope lies free: a plank with a green tick.
$im -size 200x80 xc:none -fill '#9c6d40' -stroke '#4a2f1a' -strokewidth 4 -draw "roundrectangle 4,4 196,76 10,10" \
  -fill none -stroke '#2f9e44' -strokewidth 10 -draw "polyline 70,40 92,60 132,18" $png "$nets/sign.png"

# The way back to the shore.
$im -size 120x120 xc:none -fill '#d9c08f' -stroke '#8a6a3a' -strokewidth 6 \
  -draw "polygon 10,60 70,10 70,40 110,40 110,80 70,80 70,110" $png "$nets/back.png"

# On the shore: a heap of tangled net, the way to the puzzle.
$im -size 120x80 xc:none -fill '#8a6a3a' -draw "ellipse 60,60 56,18 0,360" \
  -fill none -stroke '#c9a66b' -strokewidth 3 -draw "line 10,60 60,8" -draw "line 60,8 110,60" \
  -draw "line 25,64 85,20" -draw "line 35,20 95,64" -draw "line 15,40 105,40" $png "$shore/nets.png"
