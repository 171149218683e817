#!/usr/bin/env bash
# Draws the pictures of the demo's inventory with ImageMagick: the items as
# they lie in the lantern room and as they show in the bar, the plus item's
# close-up, the hud's apparatus layers and the rope's group. Our own art, no
# outside images.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=$root/demo/data
bar=$data/main/inventory
room=$data/scenes/lighthouse
im=/usr/bin/convert
png="-strip -define png:exclude-chunks=date,time"
mkdir -p "$bar" "$room" "$data/scenes/inventory/box" "$data/scenes/common/inventory_scene" \
  "$data/scenes/common/inventory_plus" "$data/scenes/common/hud"

key() { # $1 = size, $2 = file, $3 = canvas (optional): a brass key lying on its side
  $im -size 200x100 xc:none \
    -fill '#e0b040' -stroke '#6a4a10' -strokewidth 6 -draw "circle 50,50 50,14" \
    -draw "rectangle 80,42 190,58" -draw "rectangle 150,58 165,85" -draw "rectangle 175,58 188,80" \
    -fill none -draw "circle 50,50 50,30" \
    -resize "$1" ${3:+-background none -gravity center -extent "$3"} $png "$2"
}
key 140x70 "$room/key.png"
# The bar draws every picture into its square place (and the pointer holds
# it at that size): the key keeps its shape on a square of clear pixels.
key 100x100 "$bar/key.png" 100x100

shell_half() { # $1 = flip (0 or 1), $2 = size, $3 = file: one half of a pink shell
  local flop=""
  [ "$1" = 1 ] && flop="-flop"
  $im -size 100x100 xc:none \
    -fill '#f0a0b0' -stroke '#8a4050' -strokewidth 5 -draw "ellipse 100,60 90,50 180,270" \
    -draw "ellipse 100,60 90,50 90,180" -draw "line 100,60 20,40" -draw "line 100,60 40,90" \
    $flop -resize "$2" $png "$3"
}
shell_half 0 90x90 "$room/shell_01.png"
shell_half 1 90x90 "$room/shell_02.png"
shell_half 0 100x100 "$bar/shell_01.png"
shell_half 1 100x100 "$bar/shell_02.png"
# The whole shell has no picture of its own: the bar shows the pieces found.
$im -size 100x100 xc:none $png "$bar/shell.png"

box() { # $1 = lid open (0 or 1), $2 = size, $3 = file: a small carved box
  local lid="rectangle 20,20 180,70"
  [ "$1" = 1 ] && lid="polygon 20,70 40,5 200,5 180,70"
  $im -size 200x200 xc:none \
    -fill '#8a5a2a' -stroke '#3a2410' -strokewidth 6 -draw "rectangle 20,70 180,180" \
    -fill '#a8743a' -draw "$lid" \
    -fill '#e8d070' -stroke none -draw "circle 100,125 100,110" \
    -resize "$2" $png "$3"
}
box 0 150x150 "$room/box.png"
box 0 100x100 "$bar/box_s01.png"
box 1 100x100 "$bar/box_s02.png"
box 0 800x800 "$data/scenes/inventory/box/box_closed.png"
box 1 800x800 "$data/scenes/inventory/box/box_open.png"
# The close-up's close button, as the drawer's (make-ho-chest.sh).
$im -size 120x120 xc:none \
  -fill '#8a3a2a' -stroke '#e8e0d0' -strokewidth 8 -draw "circle 60,60 60,8" \
  -draw "line 38,38 82,82" -draw "line 82,38 38,82" \
  $png "$data/scenes/inventory/box/close.png"

# A magnifying lens: in the bar it sits between the hud's apparatus layers,
# a dark ring behind and a bright glint in front.
$im -size 100x100 xc:none \
  -fill '#a0d0f0' -stroke '#404850' -strokewidth 8 -draw "circle 42,42 42,10" \
  -draw "line 64,64 95,95" $png "$room/lens.png"
cp "$room/lens.png" "$bar/lens.png"
$im -size 120x120 xc:none -fill none -stroke '#c08030' -strokewidth 10 -draw "circle 60,60 60,8" \
  $png "$data/scenes/common/hud/aparatus_back.png"
$im -size 24x24 xc:none -fill '#ffffff' -draw "circle 12,12 12,4" $png "$data/scenes/common/hud/aparatus_front.png"

# The rope is drawn from its group in the inventory scene: a coil and its
# knot, both hanging on the coil.
$im -size 100x100 xc:none -fill none -stroke '#b89060' -strokewidth 12 -draw "circle 50,50 50,15" \
  $png "$room/rope.png"
cp "$room/rope.png" "$data/scenes/common/inventory_scene/rope_coil.png"
$im -size 40x40 xc:none -fill '#806040' -draw "circle 20,20 20,4" $png "$data/scenes/common/inventory_scene/rope_knot.png"
# The plus items' template has nothing to draw; its ROOT gives the size.

# The keeper's note: it flies into the journal.
$im -size 120x90 xc:'#efe6cc' -stroke '#8a7a5a' -strokewidth 3 -draw "line 15,25 105,25" \
  -draw "line 15,45 105,45" -draw "line 15,65 80,65" $png "$room/note.png"
