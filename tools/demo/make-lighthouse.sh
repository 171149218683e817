#!/usr/bin/env bash
# Draws the pictures of the demo's lantern-room location with ImageMagick:
# our own art, no outside images.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/demo/data/scenes/lighthouse
im=/usr/bin/convert
png="-strip -define png:exclude-chunks=date,time"
mkdir -p "$out"

# The room: stone walls, a plank floor, the sea through the round window's place.
$im -size 2048x1536 gradient:'#3b3f4a-#23262d' \
  -fill '#4a3626' -draw "rectangle 0,1180 2048,1536" \
  -stroke '#3a2a1c' -strokewidth 6 \
  -draw "line 0,1250 2048,1250" -draw "line 0,1330 2048,1330" -draw "line 0,1420 2048,1420" \
  -stroke '#30333b' -strokewidth 4 \
  -draw "line 0,300 2048,300" -draw "line 0,600 2048,600" -draw "line 0,900 2048,900" \
  -stroke none -fill '#1a2c44' -draw "circle 1380,520 1380,730" \
  $png "$out/background.png"

door() { # $1 = fill colour, $2 = file
  $im -size 260x520 xc:none \
    -fill "$1" -stroke '#2b1d12' -strokewidth 8 -draw "roundrectangle 4,4 255,515 30,30" \
    -stroke '#2b1d12' -strokewidth 5 -draw "line 130,10 130,510" -draw "line 10,180 250,180" -draw "line 10,360 250,360" \
    -stroke none -fill '#d8b45a' -draw "circle 215,280 215,296" \
    $png "$2"
}
door '#6b4a2e' "$out/door.png"
door '#8a6440' "$out/door_h.png"

$im -size 420x420 xc:none \
  -fill '#2f5f8f' -draw "circle 210,210 210,10" \
  -fill '#e9f1f7' -draw "ellipse 150,150 60,20 0,360" \
  -fill none -stroke '#b8a27a' -strokewidth 18 -draw "circle 210,210 210,10" \
  -strokewidth 8 -draw "line 210,10 210,410" -draw "line 10,210 410,210" \
  $png "$out/window.png"

# Dust on the window's lower pane: grey speckles within the glass, under the
# crossbar and inside the frame's ring (the glass's radius is 191 of the
# window's 210), so rubbing it away leaves nothing on the wall. The picture
# is the pane's box at half size (the scene draws it 380 by 190), whose top
# edge lies 4 units below the window's centre (the crossbar's lower edge).
$im -size 190x95 xc:'#b2a899' -seed 7 +noise Random -colorspace gray -fill '#b2a899' -colorize 70% \
  \( -size 190x95 xc:black -fill white -draw "circle 95,-2 95,91" \) \
  -alpha off -compose CopyOpacity -composite -channel A -evaluate multiply 0.8 +channel \
  -depth 8 $png "$out/dust.png"

chest() { # $1 = lid colour, $2 = file
  $im -size 340x220 xc:none \
    -fill '#5a3b22' -stroke '#24170c' -strokewidth 6 -draw "roundrectangle 6,70 333,214 12,12" \
    -fill "$1" -draw "roundrectangle 6,6 333,86 30,30" \
    -stroke none -fill '#c9a24a' -draw "rectangle 150,70 190,120" \
    $png "$2"
}
chest '#7a5232' "$out/chest.png"
chest '#9a6c42' "$out/chest_h.png"

$im -size 300x380 xc:none \
  -fill '#2e2e34' -draw "rectangle 40,340 260,375" \
  -fill '#cfd8dc' -stroke '#46505a' -strokewidth 8 -draw "roundrectangle 50,80 250,345 24,24" \
  -fill '#46505a' -stroke none -draw "polygon 30,90 150,6 270,90" \
  $png "$out/lantern.png"

# The flame: a 4 by 2 sheet of 128 by 192 cells, a flicker over eight frames.
frames=()
for i in 0 1 2 3 4 5 6 7; do
  h=$((110 + (i * 37 % 5) * 12)); w=$((46 + (i * 3 % 4) * 5))
  f=$(mktemp --suffix=.png)
  $im -size 128x192 xc:none \
    -fill '#ff9a2a' -draw "ellipse 64,$((190 - h / 2)) $w,$((h / 2)) 0,360" \
    -fill '#ffe27a' -draw "ellipse 64,$((190 - h / 3)) $((w / 2)),$((h / 3)) 0,360" \
    $png "$f"
  frames+=("$f")
done
$im \( "${frames[@]:0:4}" +append \) \( "${frames[@]:4:4}" +append \) -append $png "$out/lantern_flame.png"
rm -f "${frames[@]}"

# The gull: four wing positions.
for i in 1 2 3 4; do
  lift=$(( (i == 1 ? -30 : i == 2 ? -10 : i == 3 ? 20 : -10) ))
  $im -size 160x96 xc:none \
    -fill '#f2f2f2' -draw "ellipse 80,56 34,12 0,360" \
    -fill none -stroke '#e6e6e6' -strokewidth 9 \
    -draw "path 'M 80,52 Q 50,$((40 + lift)) 14,$((46 + lift))'" \
    -draw "path 'M 80,52 Q 110,$((40 + lift)) 146,$((46 + lift))'" \
    -stroke none -fill '#f0b030' -draw "polygon 112,54 126,58 112,62" \
    $png "$out/gull_0$i.png"
done
echo "lantern-room pictures written under $out"
