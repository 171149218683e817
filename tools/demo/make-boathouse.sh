#!/usr/bin/env bash
# Draws the pictures of the boathouse, the demo's interactive hidden-object
# scene, and of its locker close-up, with ImageMagick: our own art, no
# outside images (and the boathouse seen from the shore). The bar's items are a lantern (its glass in the boathouse,
# its cap in the locker), an oar and a buoy; each has a dark silhouette of
# its size, and the lantern's two parts also come on canvases of the whole
# lantern, drawn over its silhouette once collected. The close button is the
# boat close-up's (run make-locations.sh first).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scenes=$root/demo/data/scenes
house=$scenes/lighthouse_boathouse
locker=$house/zz_locker
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
mkdir -p "$house" "$locker"

# --- On the shore ----------------------------------------------------------------------

# The boathouse on the sand, the portal into it.
$im -size 220x160 xc:none -fill '#8a3a2a' -draw "polygon 0,60 110,0 219,60" \
  -fill '#8a6a48' -stroke '#3a2a1c' -strokewidth 6 -draw "rectangle 14,60 205,157" \
  -stroke none -fill '#3a2a1c' -draw "rectangle 80,90 140,157" \
  $png "$scenes/lighthouse_shore/boathouse.png"

# --- The boathouse ------------------------------------------------------------------

# Plank wall over a plank floor.
$im -size 2048x1536 xc:'#3a2a1c' \
  -fill '#5a4430' -draw "rectangle 0,1000 2047,1535" \
  -stroke '#2c1f14' -strokewidth 6 \
  -draw "line 0,250 2047,250" -draw "line 0,500 2047,500" -draw "line 0,750 2047,750" \
  -stroke '#46341f' -draw "line 0,1180 2047,1180" -draw "line 0,1360 2047,1360" \
  $png "$house/background.png"

# The door back to the shore.
$im -size 180x340 xc:none -fill '#6a4a2a' -stroke '#241810' -strokewidth 8 -draw "rectangle 4,4 175,335" \
  -stroke none -fill '#d8b040' -draw "circle 140,180 140,166" $png "$house/door.png"

# The locker on the wall; a click opens its close-up.
$im -size 260x360 xc:none -fill '#4f6f5f' -stroke '#1f2f27' -strokewidth 8 -draw "rectangle 4,4 255,355" \
  -draw "line 130,4 130,355" -stroke none -fill '#c0c0c0' -draw "rectangle 110,160 122,200" \
  -draw "rectangle 138,160 150,200" $png "$house/locker.png"

# The places the items are used: a hook, the dinghy, a post.
$im -size 80x80 xc:none -fill none -stroke '#a0a0a0' -strokewidth 10 -draw "arc 15,15 65,65 0,200" \
  -draw "line 40,5 40,40" $png "$house/hook.png"
$im -size 520x200 xc:none -fill '#2f5f8f' -stroke '#1a3550' -strokewidth 8 \
  -draw "polygon 10,40 510,40 440,190 80,190" $png "$house/dinghy.png"
$im -size 90x340 xc:none -fill '#7a5432' -stroke '#2c1f14' -strokewidth 6 -draw "rectangle 4,4 85,335" \
  $png "$house/post.png"

# The items whole: the lantern (brass cap above its glass), the oar, the buoy.
lantern_cap=(-fill '#c89a3a' -draw "rectangle 30,10 130,70" -draw "rectangle 70,0 90,10")
lantern_glass=(-fill '#f0d870' -stroke '#8a6a20' -strokewidth 6 -draw "rectangle 20,74 140,214")
$im -size 160x220 xc:none "${lantern_cap[@]}" "${lantern_glass[@]}" $png "$house/lantern.png"
$im -size 160x220 xc:none "${lantern_glass[@]}" $png "$house/picked_lantern_01.png"
$im "$house/lantern.png" -crop 160x150+0+70 +repage $png "$house/lantern_glass.png"
$im -size 320x80 xc:none -fill '#b07840' -draw "rectangle 0,32 220,48" \
  -fill '#d8a060' -draw "ellipse 260,40 60,34 0,360" $png "$house/oar.png"
$im -size 140x140 xc:none -fill none -stroke '#d03030' -strokewidth 30 -draw "circle 70,70 70,22" \
  -stroke '#f0f0f0' -draw "arc 25,25 115,115 -20,20" -draw "arc 25,25 115,115 160,200" \
  $png "$house/buoy.png"
for thing in lantern oar buoy; do
  $im "$house/$thing.png" -fill '#101010' -colorize 100 $png "$house/sil_$thing.png"
done

# --- The locker's close-up -------------------------------------------------------------

$im -size 1200x900 xc:'#2c3c34' -fill '#705a40' -draw "rectangle 20,20 1179,879" \
  -stroke '#4a3a28' -strokewidth 8 -draw "line 20,450 1179,450" $png "$locker/background.png"
$im -size 160x220 xc:none "${lantern_cap[@]}" $png "$locker/picked_lantern_02.png"
$im "$house/lantern.png" -crop 160x72+0+0 +repage $png "$locker/lantern_cap.png"
cp "$scenes/lighthouse_shore/zz_boat/close.png" "$locker/close.png"
