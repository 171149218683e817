#!/usr/bin/env bash
# Builds the game and runs it on the bundled demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build/play" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTROVA_TESTS=OFF >/dev/null
ninja -C "$root/build/play" strova
cd "$root/demo"
exec "$root/build/play/source/strova"
