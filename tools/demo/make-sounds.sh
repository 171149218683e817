#!/usr/bin/env bash
# Makes the demo's sounds: make-sounds.py synthesizes them, wav-to-ogg
# (built here against libvorbisenc) encodes the music as Ogg Vorbis.
# Our own sounds, from nothing but arithmetic.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -o "$work/wav-to-ogg" "$here/wav-to-ogg.cpp" $(pkg-config --cflags --libs vorbisenc vorbis ogg)
python3 "$here/make-sounds.py" "$work"

mkdir -p "$root/demo/data/sounds" "$root/demo/data/music"
cp "$work/lantern_chime.wav" "$root/demo/data/sounds/lantern_chime.wav"
cp "$work/click.wav" "$root/demo/data/sounds/click.wav"
cp "$work/stairs_draught.wav" "$root/demo/data/sounds/stairs_draught.wav"
"$work/wav-to-ogg" "$work/shore_theme.wav" "$root/demo/data/music/shore_theme.ogg" 0.2
"$work/wav-to-ogg" "$work/lighthouse_theme.wav" "$root/demo/data/music/lighthouse_theme.ogg" 0.2
echo "sounds written under $root/demo/data"
