#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (with --bench also the peer
# tools and metrics of bench/). Safe to run again: it asks apt only for what is missing.
set -euo pipefail

# ccache: a rebuild of unchanged sources (a second clone included) is not compiled again.
# e2fsprogs: chattr, with which the tests make a folder that refuses even root.
# fonts-inter: the text face of the screens; xvfb, openbox, xdotool: window states under a
# real X server and window manager.
# The host: desktop-file-utils and libglib2.0-bin (gio) check and start desktop entries;
# xdg-utils opens folders; x11-utils and imagemagick find and photograph the real window.
# dbus-daemon: a private session bus for the test of revealing a file in the file manager.
packages=(
  build-essential cmake ninja-build pkg-config nasm ccache
  libdeflate-dev libwebp-dev libavif-dev libdav1d-dev libaom-dev libspng-dev
  libtbb-dev nlohmann-json3-dev libgtest-dev
  qt6-base-dev qcoro-qt6-dev qt6-httpserver-dev qt6-websockets-dev qt6-svg-dev
  qt6-image-formats-plugins libheif-dev
  fonts-inter xvfb xauth openbox xdotool
  python3 clang-16 libclang-rt-16-dev
  e2fsprogs dbus-daemon
  desktop-file-utils libglib2.0-bin xdg-utils x11-utils imagemagick
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(webp libavif-bin libjxl-devtools libvips-tools bc pngnq pngquant time)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm fetches mozjpeg's source and the icon fonts; a machine that already has Node.js keeps its own.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
