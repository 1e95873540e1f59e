#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need, from Debian's packages, and the extra
# packages named as arguments (bench/run names the raw tools it compares with).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev libgl1-mesa-dev
  libsqlite3-dev sqlite3
  libcpp-httplib-dev libsodium-dev
  p7zip-full nginx dpkg-dev
  xvfb xauth xdotool fonts-dejavu-core imagemagick
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
