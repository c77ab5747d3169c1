#!/usr/bin/env bash
# Installs what building, running and testing the suite needs, from Debian's own packages only.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-dejavu-core fonts-urw-base35
  xvfb xauth openbox xdotool x11-utils imagemagick libx11-dev libxtst-dev
  libxml2-utils python3 python3-gpxpy
  xdg-utils
  locales   # the locale sources the tests build their German and French desktops from (localedef)
  proj-bin
  libimage-exiftool-perl clang
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
