#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the system needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-l10n-tools
  qt6-multimedia-dev qt6-webengine-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgl-dev
  sqlite3 libsqlite3-dev
  zlib1g-dev libjpeg62-turbo-dev libsodium-dev
  libcurl4-openssl-dev unixodbc unixodbc-dev libsqliteodbc
  libcups2-dev cups cups-bsd cups-client printer-driver-cups-pdf poppler-utils
  fonts-noto-cjk fonts-dejavu-core
  python3 python3-pyftpdlib espeak-ng
  util-linux ccache qt6-translations-l10n
  libxcb1-dev libxcb-xinput-dev libxcb-xtest0-dev
  xvfb openbox xdotool wmctrl x11-utils
  ibus ibus-libpinyin dbus-daemon procps
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
