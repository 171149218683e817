#!/usr/bin/env bash
# Draws the pictures of the demo's stair landing, its shore and the boat
# close-up with ImageMagick: our own art, no outside images.
#
# Backgrounds are drawn at half the logical screen (1024 by 768) and stretched
# to 2048 by 1536 by their scene files; everything uses flat colours and
# 8-bit channels so the PNGs stay small. Pictures named <name>_h.png are the
# hover pictures drawn over <name>.png while the pointer is on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scenes=$root/demo/data/scenes
stairs=$scenes/lighthouse_stairs
shore=$scenes/lighthouse_shore
boat=$shore/zz_boat
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$stairs" "$shore" "$boat"

# --- The stair landing ---------------------------------------------------------

# Curved stone wall, the landing's planks, the stair rail sweeping down. The
# rail is the curve sampled into short lines: a stroked bezier, path or
# polyline closes itself with a straight stroke back across the picture.
rail=$(awk 'BEGIN { for (i = 0; i <= 40; i++) { t = i / 40; u = 1 - t
  x = int(u*u*u*60 + 3*u*u*t*400 + 3*u*t*t*700 + t*t*t*1000 + 0.5)
  y = int(u*u*u*520 + 3*u*u*t*470 + 3*u*t*t*520 + t*t*t*640 + 0.5)
  if (i > 0) printf "line %d,%d %d,%d ", px, py, x, y
  px = x; py = y } }')
$im -size 1024x768 xc:'#4b4f5c' \
  -fill '#41454f' -draw "rectangle 0,0 1024,90" \
  -stroke '#3a3d46' -strokewidth 3 \
  -draw "line 0,180 1024,180" -draw "line 0,300 1024,300" -draw "line 0,420 1024,420" \
  -draw "line 200,90 200,180" -draw "line 520,180 520,300" -draw "line 820,90 820,180" -draw "line 340,300 340,420" \
  -stroke none -fill '#5a4030' -draw "rectangle 0,560 1024,768" \
  -stroke '#3f2c1f' -strokewidth 3 -draw "line 0,620 1024,620" -draw "line 0,690 1024,690" \
  -stroke '#2a2c33' -strokewidth 8 -fill none -draw "$rail" \
  $png "$stairs/background.png"

arch() { # $1 = fill, $2 = step colour, $3 = 1 for steps going up, 0 for down, $4 = file
  local steps=()
  for i in 0 1 2 3 4; do
    # Steps narrow with distance: upward for the way up, downward for the way down.
    if [ "$3" = 1 ]; then y=$((440 - i * 70)); else y=$((160 + i * 70)); fi
    inset=$((i * 22))
    steps+=(-draw "rectangle $((60 + inset)),$y $((300 - inset)),$((y + 34))")
  done
  $im -size 360x520 xc:none \
    -fill '#2b2d34' -stroke '#6d6a62' -strokewidth 14 -draw "roundrectangle 20,20 339,515 160,160" \
    -stroke none -fill "$1" -draw "roundrectangle 40,40 319,505 140,140" \
    -fill "$2" "${steps[@]}" \
    $png "$4"
}
arch '#1b1c21' '#5c5f6b' 1 "$stairs/stairs_up.png"
arch '#2a2c36' '#7a7e8c' 1 "$stairs/stairs_up_h.png"
arch '#1b1c21' '#5c5f6b' 0 "$stairs/stairs_down.png"
arch '#2a2c36' '#7a7e8c' 0 "$stairs/stairs_down_h.png"

# The wall lamp: a brass holder and a glass that the script tints.
$im -size 160x220 xc:none \
  -fill '#8a6a2e' -draw "rectangle 70,150 90,215" -draw "rectangle 30,200 130,216" \
  -fill '#f4e3a8' -stroke '#8a6a2e' -strokewidth 8 -draw "roundrectangle 28,20 132,160 30,30" \
  -stroke none -fill '#fff6d6' -draw "ellipse 80,90 22,40 0,360" \
  $png "$stairs/wall_lamp.png"

# The ship's bell on its bracket.
$im -size 200x220 xc:none \
  -fill '#3a2c22' -draw "rectangle 10,10 190,28" -draw "rectangle 92,28 108,60" \
  -fill '#c9a13c' -stroke '#7a5c1c' -strokewidth 6 -draw "path 'M 40,190 Q 40,60 100,60 Q 160,60 160,190 Z'" \
  -stroke none -fill '#7a5c1c' -draw "rectangle 30,186 170,200" -draw "circle 100,206 100,214" \
  $png "$stairs/bell.png"

# The slit window with the night sky.
$im -size 140x360 xc:none \
  -fill '#6d6a62' -draw "roundrectangle 0,0 139,359 70,70" \
  -fill '#13233d' -draw "roundrectangle 20,20 119,339 50,50" \
  -fill '#e9eef5' -draw "circle 60,110 60,116" -draw "circle 90,200 90,204" \
  $png "$stairs/window_slit.png"

# The owl that comes to the sill once the bell has rung three times.
$im -size 150x170 xc:none \
  -fill '#8b6b4a' -draw "ellipse 75,105 60,62 0,360" -draw "polygon 25,40 45,20 55,50" -draw "polygon 125,40 105,20 95,50" \
  -fill '#f3e2b8' -draw "circle 52,70 52,92" -draw "circle 98,70 98,92" \
  -fill '#1c1c1c' -draw "circle 52,70 52,80" -draw "circle 98,70 98,80" \
  -fill '#e0a030' -draw "polygon 68,88 82,88 75,104" \
  $png "$stairs/owl.png"

# The loose brick and the coin behind it.
$im -size 180x90 xc:none \
  -fill '#7a4a36' -stroke '#4a2a1e' -strokewidth 5 -draw "rectangle 3,3 176,86" \
  -stroke '#8e5a44' -strokewidth 4 -draw "line 20,25 80,25" -draw "line 100,60 160,60" \
  $png "$stairs/brick.png"
$im -size 90x90 xc:none \
  -fill '#e3c04a' -stroke '#9b7d1e' -strokewidth 6 -draw "circle 45,45 45,6" \
  -stroke none -fill '#f6e08a' -draw "circle 36,36 36,46" \
  $png "$stairs/coin.png"

# --- The shore below the lighthouse --------------------------------------------

# Evening sky, the sea, wet and dry sand, the tower's foot on the left. The
# waves video covers the sea right of the tower, and the sea that shows
# beside it (a strip at the tower's slanted edge, and left of the tower) takes
# the video's two colours, split at the middle of its crest line, so the sea
# looks the same on both sides of the video's edge.
$im -size 1024x768 xc:'#f0b27a' \
  -fill '#e89a6a' -draw "rectangle 0,120 1024,260" \
  -fill '#1e5082' -draw "rectangle 0,300 1024,370" \
  -fill '#143c6e' -draw "rectangle 0,371 1024,470" \
  -fill '#c8b07a' -draw "rectangle 0,470 1024,520" \
  -fill '#e3cf98' -draw "rectangle 0,520 1024,768" \
  -fill '#e6e2da' -draw "polygon 40,0 330,0 350,560 20,560" \
  -fill '#c23b2e' -draw "polygon 40,120 330,120 334,200 36,200" -draw "polygon 28,330 342,330 345,400 25,400" \
  -fill '#5b5b5b' -draw "rectangle 0,540 380,580" \
  $png "$shore/background.png"

# The tower door at its foot, the way back up.
tower_door() { # $1 = fill, $2 = file
  $im -size 220x400 xc:none \
    -fill "$1" -stroke '#2b1d12' -strokewidth 8 -draw "roundrectangle 4,4 215,395 100,100" \
    -stroke '#2b1d12' -strokewidth 5 -draw "line 110,10 110,390" \
    -stroke none -fill '#d8b45a' -draw "circle 170,230 170,244" \
    $png "$2"
}
tower_door '#5e4129' "$shore/tower_door.png"
tower_door '#80603f' "$shore/tower_door_h.png"

# The beached rowing boat, opened as a close-up.
rowing_boat() { # $1 = hull colour, $2 = file
  $im -size 560x260 xc:none \
    -fill "$1" -stroke '#3a2616' -strokewidth 8 -draw "path 'M 10,80 L 550,80 Q 500,250 280,250 Q 60,250 10,80 Z'" \
    -stroke none -fill '#f2ecdf' -draw "rectangle 20,80 540,104" \
    -fill '#3a2616' -draw "rectangle 150,30 170,90" -draw "rectangle 380,30 400,90" \
    -fill '#d9c49b' -draw "polygon 120,20 440,60 440,72 120,32" \
    $png "$2"
}
rowing_boat '#7b5a3a' "$shore/boat.png"
rowing_boat '#9d7a52' "$shore/boat_h.png"

# The path to the tide-pool cove: a rocky headland at the right edge that
# rises out of the sand into the sea, a sandy path winding up over it and
# round its top to the right (drawn at half size: 200 by 320 for 400 by 640
# units, the scene's element from 1648 to 2048 and 380 to 1020).
$im -size 200x320 xc:none \
  -fill '#7a6a58' -stroke '#4e4236' -strokewidth 3 \
  -draw "polygon 8,318 20,230 40,170 40,110 56,50 70,10 110,2 160,18 184,40 200,44 200,318" \
  -stroke none -fill '#8e7d68' -draw "polygon 60,300 70,220 96,150 120,96 150,70 176,80 200,90 200,300" \
  -stroke '#5e5144' -strokewidth 2 -draw "line 40,250 70,236" -draw "line 120,190 150,176" -draw "line 90,120 118,104" \
  -stroke none -fill '#d9c08f' \
  -draw "polygon 28,318 62,318 80,270 128,236 112,196 140,160 120,120 150,92 200,64 200,80 160,104 136,126 158,162 130,200 146,236 96,276 84,318" \
  $png "$shore/cove_path.png"

# The sea chest half buried in the sand below the boat.
$im -size 200x120 xc:none \
  -fill '#6a4426' -stroke '#2e1d0f' -strokewidth 4 -draw "roundrectangle 26,40 174,112 6,6" \
  -fill '#7d5230' -draw "path 'M 22,48 L 22,30 Q 100,-4 178,30 L 178,48 Z'" \
  -stroke none -fill '#c9a24a' -draw "rectangle 56,14 66,112" -draw "rectangle 134,14 144,112" -draw "rectangle 92,44 108,64" \
  -fill '#e3cf98' -draw "ellipse 100,116 100,24 0,360" \
  $png "$shore/sea_chest.png"

# The crab that walks along the sand.
$im -size 160x110 xc:none \
  -fill '#d2553a' -draw "ellipse 80,66 50,32 0,360" \
  -draw "circle 22,34 22,50" -draw "circle 138,34 138,50" \
  -stroke '#d2553a' -strokewidth 7 -draw "line 40,86 18,106" -draw "line 120,86 142,106" -draw "line 56,94 44,108" -draw "line 104,94 116,108" \
  -stroke none -fill '#ffffff' -draw "circle 66,42 66,50" -draw "circle 94,42 94,50" \
  -fill '#111111' -draw "circle 66,42 66,46" -draw "circle 94,42 94,46" \
  $png "$shore/crab.png"

# A starfish in the wet sand, tinted by the scene file.
$im -size 140x140 xc:none \
  -fill '#f2f2f2' -draw "polygon 70,4 86,52 136,52 96,82 112,134 70,104 28,134 44,82 4,52 54,52" \
  $png "$shore/starfish.png"

# --- The boat close-up ---------------------------------------------------------

# The inside of the boat, seen from above, framed as a close-up panel.
$im -size 700x500 xc:'#2c2116' \
  -fill '#7b5a3a' -draw "roundrectangle 14,14 685,485 40,40" \
  -stroke '#5e4429' -strokewidth 6 \
  -draw "line 40,130 660,130" -draw "line 40,250 660,250" -draw "line 40,370 660,370" \
  -stroke none -fill '#9b7a52' -draw "rectangle 60,190 640,225" \
  -fill '#c9b58a' -draw "ellipse 520,360 90,40 0,360" \
  $png "$boat/background.png"

# A closed shell, and the pearl it hides.
$im -size 260x200 xc:none \
  -fill '#efd9cf' -stroke '#b08a7c' -strokewidth 6 -draw "path 'M 20,170 Q 130,-30 240,170 Z'" \
  -stroke '#c9a89a' -strokewidth 4 -draw "line 130,40 130,170" -draw "line 130,40 70,170" -draw "line 130,40 190,170" \
  $png "$boat/shell.png"
$im -size 100x100 xc:none \
  -fill '#f4f1ff' -stroke '#c8c2e0' -strokewidth 4 -draw "circle 50,50 50,8" \
  -stroke none -fill '#ffffff' -draw "circle 36,36 36,48" \
  $png "$boat/pearl.png"

# The close button in the panel's corner.
close_button() { # $1 = fill, $2 = file
  $im -size 120x120 xc:none \
    -fill "$1" -stroke '#e8e0d0' -strokewidth 8 -draw "circle 60,60 60,8" \
    -strokewidth 12 -draw "line 38,38 82,82" -draw "line 82,38 38,82" \
    $png "$2"
}
close_button '#8a2a22' "$boat/close.png"
close_button '#b5372c' "$boat/close_h.png"

echo "stair landing, shore and boat close-up pictures written under $scenes"
