#!/usr/bin/env bash
# Installs every Debian package that building, generating the assets and testing need
# (the browser build's too: Debian's Emscripten with the acorn its optimiser runs on,
# and Chromium for the headless browser tests).
# Safe to run again: it installs only what is missing and stays quiet when all is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libmpg123-dev
  nlohmann-json3-dev libcurl4-openssl-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev zlib1g-dev
  fonts-roboto-slab fonts-comic-neue fonts-adf-gillius fonts-dejavu-core
  espeak-ng lame sox libsox-fmt-mp3
  xvfb xauth x11-utils
  dpkg-dev desktop-file-utils
  python3-matplotlib python3-pil
  emscripten binaryen node-acorn chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
