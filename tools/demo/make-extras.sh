#!/usr/bin/env bash
# Draws the pictures of the demo's extras with ImageMagick (our own art, no
# outside images):
#
#   extras/credits   the night sky the credits rise over
#   extras/guide     the guide's parchment page, its brass buttons and the
#                    frame the screenshots sit in
#   lighthouse       the two brass plates of the lantern room that open the
#                    credits and the guide
#
# The guide's screenshots are pictures of the running demo: see
# take-guide-screens.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scenes=$root/demo/data/scenes
credits=$scenes/extras/credits
guide=$scenes/extras/guide
lighthouse=$scenes/lighthouse
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$credits" "$guide"

# A deep blue night with a few stars, stretched to the screen.
$im -size 256x192 gradient:'#0b1230-#1c2a55' \
  -fill '#d8d8f0' -draw "point 20,30" -draw "point 90,12" -draw "point 150,50" -draw "point 220,22" \
  -draw "point 60,90" -draw "point 200,120" -draw "point 120,160" -draw "point 30,170" \
  $png "$credits/background.png"

# Parchment with a brown rim.
$im -size 256x192 xc:'#6b4a2a' -fill '#efe3c2' -draw "roundrectangle 4,4 251,187 10,10" \
  $png "$guide/background.png"
# A brass plate: the lantern room's two, the paging plates and the Back plates.
$im -size 128x48 xc:none -fill '#6b4a2a' -draw "roundrectangle 0,0 127,47 12,12" \
  -fill '#c8963c' -draw "roundrectangle 3,3 124,44 10,10" \
  $png "$guide/button.png"
mv "$guide/button.png" "$lighthouse/plate.png"
cp "$lighthouse/plate.png" "$credits/plate.png"
cp "$lighthouse/plate.png" "$guide/plate.png"
