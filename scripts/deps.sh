#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev nlohmann-json3-dev libzip-dev libxml2-dev
  libgdk-pixbuf-2.0-dev libwebp-dev libsodium-dev libcurl4-openssl-dev uuid-dev libicu-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libegl-dev libglib2.0-dev-bin
  libgtest-dev libgmock-dev libbenchmark-dev
  nodejs npm
  xvfb xauth webkit2gtk-driver xdotool dbus-x11 at-spi2-core
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-apps openbox
  fonts-inter fonts-liberation
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav ffmpeg
  ca-certificates openssl zip unzip
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The machine may already carry a newer Node.js than Debian's; keep it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  tmp=(); for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || tmp+=("$p"); done; missing=("${tmp[@]}")
fi
if ((${#missing[@]})); then
  echo "Instalando paquetes: ${missing[*]}"
  sudo_cmd=(); [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
