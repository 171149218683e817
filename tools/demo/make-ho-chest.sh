#!/usr/bin/env bash
# Draws the pictures of the sea chest's search and of its drawer, the
# close-up searched with a strip of silhouettes, with ImageMagick: our own
# art, no outside images. The chest reuses the boat's panel, shell and pearl
# and the shore's crab and starfish (run make-locations.sh first).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scenes=$root/demo/data/scenes
shore=$scenes/lighthouse_shore
chest=$scenes/lighthouse_chest
drawer=$chest/mho_drawer
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$chest" "$drawer"

# --- The chest ------------------------------------------------------------------

cp "$shore/zz_boat/background.png" "$shore/zz_boat/shell.png" "$shore/zz_boat/pearl.png" "$chest/"
cp "$shore/crab.png" "$shore/starfish.png" "$chest/"

# The brass key, the riddle's reward: found once everything else is.
$im -size 180x80 xc:none \
  -fill none -stroke '#d8b040' -strokewidth 12 -draw "circle 40,40 40,12" \
  -stroke none -fill '#d8b040' -draw "rectangle 66,34 170,46" \
  -draw "rectangle 140,46 150,70" -draw "rectangle 158,46 168,64" \
  $png "$chest/key.png"

# The way back to the shore, as the cove's (make-table-cove.sh).
$im -size 120x120 xc:none -fill '#d9c08f' -stroke '#8a6a3a' -strokewidth 6 \
  -draw "polygon 10,60 70,10 70,40 110,40 110,80 70,80 70,110" $png "$chest/back.png"

# The riddle's note, shown once only the key is left to find: its riddle in
# a hand-like italic, asking for the key without naming it.
$im -size 560x160 xc:none \
  -fill '#e8dcb0' -stroke '#8a7a50' -strokewidth 6 -draw "roundrectangle 6,6 553,153 20,20" \
  -stroke none -font /usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf -pointsize 30 -fill '#4a3a20' \
  -gravity center -interline-spacing 6 -annotate +0+0 $'Teeth I have, yet never bite;\nturn me, and the lid gives way.' \
  $png "$chest/riddle_note.png"

# The small drawer in the chest's side; a click opens its close-up.
drawer_front() { # $1 = wood, $2 = file
  $im -size 240x140 xc:none \
    -fill "$1" -stroke '#3a2614' -strokewidth 6 -draw "rectangle 6,6 233,133" \
    -stroke none -fill '#e0c060' -draw "circle 120,70 120,54" \
    $png "$2"
}
drawer_front '#6a4426' "$chest/mho_drawer.png"

# --- The drawer's close-up ---------------------------------------------------------

# The drawer's inside, seen from above, and the band its silhouettes slide in.
$im -size 700x500 xc:'#20160c' \
  -fill '#5a3a20' -draw "rectangle 20,20 680,480" \
  -stroke '#4a2e18' -strokewidth 5 -draw "line 20,160 680,160" -draw "line 20,300 680,300" \
  $png "$drawer/background.png"
$im -size 600x100 xc:'#2c2a30' -fill '#3c3a42' -draw "rectangle 6,6 593,93" $png "$drawer/band.png"

# The three things in the drawer, and their dark silhouettes for the strip.
$im -size 120x120 xc:none -fill '#3a78d0' -draw "circle 60,60 60,10" \
  -fill '#1c3c70' -draw "circle 45,45 45,52" -draw "circle 75,45 75,52" -draw "circle 45,75 45,82" -draw "circle 75,75 75,82" \
  $png "$drawer/button.png"
$im -size 110x110 xc:none -fill '#e0b030' -stroke '#a07818' -strokewidth 6 -draw "circle 55,55 55,8" \
  $png "$drawer/coin.png"
$im -size 200x70 xc:none -fill '#e8e4dc' -draw "rectangle 10,10 190,24" \
  -draw "rectangle 20,24 26,60" -draw "rectangle 50,24 56,60" -draw "rectangle 80,24 86,60" \
  -draw "rectangle 110,24 116,60" -draw "rectangle 140,24 146,60" -draw "rectangle 170,24 176,60" \
  $png "$drawer/comb.png"
for thing in button coin comb; do
  $im "$drawer/$thing.png" -fill '#101010' -colorize 100 $png "$drawer/sil_$thing.png"
done

# The close button in the close-up's corner.
$im -size 120x120 xc:none \
  -fill '#8a3a2a' -stroke '#e8e0d0' -strokewidth 8 -draw "circle 60,60 60,8" \
  -draw "line 38,38 82,82" -draw "line 82,38 38,82" \
  $png "$drawer/close.png"
