#!/usr/bin/env bash
# Makes the packages from a build folder (default: build) and prints their paths:
#   the .deb of update_server with its systemd unit, and the .tar.gz of the client programs.
# Builds what they hold first. Needs cmake, and dpkg-dev for the .deb's dependency list.
#   packaging/make-packages.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ ! -f "$build/CPackConfig.cmake" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target update_server setupwizard install_zr language_db
packages="$(cd "$build" && pwd)/packages"
rm -f "$packages"/*.deb "$packages"/*.tar.gz
(cd "$build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
ls -1 "$packages"/*.deb "$packages"/*.tar.gz
