#!/usr/bin/env bash
# Draws the demo's particle pictures with ImageMagick (our own art): a soft
# round ember, white so the definitions tint it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/demo/data/particles
im=/usr/bin/convert
png="-strip -define png:exclude-chunks=date,time"
mkdir -p "$out"

# A 32 x 32 dot: opaque at the centre, fading to nothing at the rim.
$im -size 32x32 radial-gradient:white-none -background none $png "$out/ember.png"

# A twinkle in four frames for data/particles/sparkle.anim: a four-pointed
# star that opens and closes, white so the definition tints it.
for i in 1 2 3 4; do
    r=$((3 + 3 * (i < 3 ? i : 5 - i)))
    $im -size 32x32 xc:none -fill white \
        -draw "polygon 16,$((16 - r * 2)) $((16 + r / 2)),16 16,$((16 + r * 2)) $((16 - r / 2)),16" \
        -draw "polygon $((16 - r * 2)),16 16,$((16 + r / 2)) $((16 + r * 2)),16 16,$((16 - r / 2))" \
        -blur 0x0.6 $png "$out/sparkle_0$i.png"
done
