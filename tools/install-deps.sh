#!/usr/bin/env bash
# Installs what Kestralune needs to build, test and run on Debian 12 (skips what is there).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev clang-format
  qt6-base-dev libjpeg-dev libgtest-dev libgmock-dev libbenchmark-dev
  libiso9660-dev genisoimage bchunk libcdio-utils cuetools cdrdao sox flac
  xorriso p7zip-full libarchive-tools
  xvfb xauth x11-utils imagemagick fonts-dejavu-core
  xdotool desktop-file-utils libxml2-utils
  groff-base bash-completion dpkg-dev appstream lintian
  umockdev libumockdev-dev
  dbus-daemon
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
