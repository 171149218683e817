#!/usr/bin/env bash
# Draws the pictures of the demo's system scenes with ImageMagick (our own
# art, no outside images):
#
#   common/images    the white quad of full-screen fills and the tooltip frame
#   common/hud       the top message band, the keeper's face, the inventory
#                    band and its two scroll buttons
#   common/pointers  the 4 by 4 pointer sheet (the same 16 pointers as the
#                    cursors of make-cursors.py, twice their size) and, per
#                    pointer, a 4-frame sheet of that pointer lighting up
#
# Pictures stay small: flat colours, 8-bit channels, stretched by the scene
# files where a band has to be wide.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
common=$root/demo/data/scenes/common
images=$common/images
hud=$common/hud
pointers=$common/pointers
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$images" "$hud" "$pointers"

# --- images ---------------------------------------------------------------------

# Full-screen fills tint this quad, so it is plain opaque white.
$im -size 8x8 xc:white $png "$images/white.png"

# The tooltip: a parchment strip stretched under the text between two
# rounded caps.
$im -size 16x64 xc:'#efe3c2' \
  -fill '#6b4a2a' -draw "rectangle 0,0 15,3" -draw "rectangle 0,60 15,63" \
  $png "$images/tooltip_back.png"
$im -size 32x64 xc:none \
  -fill '#6b4a2a' -draw "roundrectangle 0,0 63,63 28,28" \
  -fill '#efe3c2' -draw "roundrectangle 4,4 63,59 24,24" \
  $png "$images/tooltip_left.png"
$im "$images/tooltip_left.png" -flop $png "$images/tooltip_right.png"

# --- hud --------------------------------------------------------------------------

# The top message's backdrop: a night-blue band with a brass rim, stretched
# across the top of the screen.
$im -size 512x64 xc:none \
  -fill '#8a6a32' -draw "roundrectangle 0,0 511,63 24,24" \
  -fill '#1a2238e0' -draw "roundrectangle 4,4 507,59 20,20" \
  $png "$hud/msg_back.png"

# The keeper who speaks the messages: cap, face and grey beard in a round frame.
$im -size 96x96 xc:none \
  -fill '#8a6a32' -draw "circle 48,48 48,2" \
  -fill '#2c3a55' -draw "circle 48,48 48,7" \
  -fill '#e2b48c' -draw "ellipse 48,50 24,28 0,360" \
  -fill '#c8c8c8' -draw "ellipse 48,70 22,16 0,180" \
  -fill '#1f2d47' -draw "rectangle 22,18 74,32" -draw "rectangle 16,30 80,36" \
  -fill '#20242c' -draw "circle 39,48 39,51" -draw "circle 57,48 57,51" \
  $png "$hud/face_icon.png"

# The inventory band along the bottom: dark planks with a brass edge on top.
$im -size 512x48 xc:'#3b2a1c' \
  -fill '#8a6a32' -draw "rectangle 0,0 511,4" \
  -stroke '#2a1d13' -strokewidth 2 -draw "line 0,20 511,20" -draw "line 0,34 511,34" \
  -draw "line 128,5 128,20" -draw "line 320,20 320,34" -draw "line 448,5 448,20" -draw "line 64,34 64,47" \
  $png "$hud/inventory_band.png"

# The bar's scroll buttons: brass arrows on round plates.
$im -size 96x96 xc:none \
  -fill '#8a6a32' -draw "circle 48,48 48,4" \
  -fill '#3b2a1c' -draw "circle 48,48 48,10" \
  -fill '#e8b040' -draw "polygon 62,22 28,48 62,74" \
  $png "$hud/arrow_left.png"
$im "$hud/arrow_left.png" -flop $png "$hud/arrow_right.png"

# --- pointers ---------------------------------------------------------------------
# Each pointer is drawn on a 64 by 64 cell, white or gold with a dark outline,
# in the coordinates of the 32 by 32 cursors doubled.

outline="-stroke #141218 -strokewidth 3"
cell() { # $1 = index, $2 = file
  local d=()
  case $1 in
  0) d=(-fill white -draw "polygon 2,2 2,46 14,36 22,54 30,50 22,34 38,34") ;;
  1) d=(-fill none -strokewidth 8 -stroke white -draw "circle 24,24 24,8"
        -strokewidth 3 -stroke '#141218' -fill '#e8b040' -draw "polygon 34,38 38,34 58,54 54,58") ;;
  2) d=(-fill white -draw "polygon 32,6 56,32 42,32 42,58 22,58 22,32 8,32") ;;
  3) d=(-fill white -draw "polygon 58,32 32,56 32,42 6,42 6,22 32,22 32,8") ;;
  4) d=(-fill white -draw "rectangle 18,28 46,54" -draw "rectangle 20,4 28,32"
        -draw "rectangle 28,16 34,32" -draw "rectangle 34,16 40,32" -draw "rectangle 40,16 46,32"
        -draw "rectangle 10,30 20,38") ;;
  5) d=(-fill '#e8b040' -draw "circle 32,12 32,6" -draw "circle 52,32 58,32" -draw "circle 32,52 32,58"
        -draw "circle 12,32 6,32" -draw "circle 46,18 50,14" -draw "circle 46,46 50,50"
        -draw "circle 18,46 14,50" -draw "circle 18,18 14,14" -draw "circle 32,32 32,14"
        -fill '#141218' -draw "circle 32,32 32,25") ;;
  6) d=(-fill white -draw "polygon 6,32 32,8 32,22 58,22 58,42 32,42 32,56") ;;
  7) d=(-fill white -draw "polygon 32,58 8,32 22,32 22,6 42,6 42,32 56,32") ;;
  8) d=(-fill white -draw "rectangle 18,28 46,54" -draw "circle 22,28 22,23" -draw "circle 29,28 29,23"
        -draw "circle 36,28 36,23" -draw "circle 43,28 43,23" -draw "rectangle 10,30 20,38") ;;
  9) d=(-fill none -strokewidth 12 -stroke '#141218' -draw "arc 14,18 50,54 270,540"
        -strokewidth 6 -stroke white -draw "arc 14,18 50,54 270,540"
        -strokewidth 3 -stroke '#141218' -fill white -draw "polygon 4,34 26,34 15,50") ;;
  10) d=(-fill white -draw "circle 32,26 32,4" -draw "polygon 16,38 28,44 12,58") ;;
  11) d=(-fill white -draw "circle 32,32 32,20") ;;
  12) d=(-fill none -strokewidth 6 -stroke '#e8b040' -draw "circle 18,18 18,8"
         -strokewidth 3 -stroke '#141218' -fill '#e8b040' -draw "polygon 24,28 28,24 56,52 52,56"
         -draw "rectangle 44,44 50,58") ;;
  13) d=(-fill '#e8b040' -draw "circle 32,32 32,20") ;;
  14) d=(-fill none -strokewidth 8 -stroke '#c82828' -draw "circle 32,32 32,10"
         -draw "line 18,18 46,46") ;;
  15) d=(-fill '#c82828' -draw "circle 32,32 32,20") ;;
  esac
  $im -size 64x64 xc:none $outline "${d[@]}" $png "$2"
}

for i in $(seq 0 15); do
  cell "$i" "$work/cell_$i.png"
done
for row in 0 1 2 3; do
  $im "$work/cell_$((row * 4)).png" "$work/cell_$((row * 4 + 1)).png" \
    "$work/cell_$((row * 4 + 2)).png" "$work/cell_$((row * 4 + 3)).png" +append "$work/row_$row.png"
done
$im "$work/row_0.png" "$work/row_1.png" "$work/row_2.png" "$work/row_3.png" -append $png "$pointers/pointers.png"

# The light of a pointer: the pointer over a golden glow that swells and
# fades in four frames.
for i in $(seq 0 15); do
  frames=()
  for strength in 35 70 100 50; do
    $im "$work/cell_$i.png" -alpha extract -morphology Dilate Disk:6 -blur 0x5 \
      -evaluate multiply "0.$((strength == 100 ? 99 : strength))" \
      -background '#ffd060' -alpha shape "$work/glow.png"
    $im "$work/glow.png" "$work/cell_$i.png" -composite "$work/light_${i}_$strength.png"
    frames+=("$work/light_${i}_$strength.png")
  done
  $im "${frames[@]}" +append $png "$pointers/$(printf 'light_%02d.png' "$i")"
done
