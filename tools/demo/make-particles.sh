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
