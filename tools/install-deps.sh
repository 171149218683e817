#!/usr/bin/env bash
# Installs the Debian packages Strova builds, runs and tests with; only those missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # libraries
  libsdl2-dev libepoxy-dev libopenal-dev zlib1g-dev libminizip-dev libpng-dev libjpeg-dev
  libogg-dev libvorbis-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libtheora-dev libyuv-dev libsquish-dev libpugixml-dev nlohmann-json3-dev
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libgl1-mesa-dri
  xdotool imagemagick python3-xlib x11-utils gdb
  # fuzzing (libFuzzer and the sanitizer runtimes come with libclang-rt) and benchmarks
  clang libclang-rt-14-dev liblua5.4-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
