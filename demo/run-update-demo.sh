#!/usr/bin/env bash
# Installs what the build needs, builds, starts update_server on the demo update repository, with
# its status replies signed, and runs the update manager ("install_zr check") of an installed demo
# product against it, trusting the demo's key. The server is stopped when the update manager ends.
#
# The installed product is the one the setup demo made ($HOME/Applications/Lumaro WPs) when it is
# there; otherwise one is prepared in build/demo/installed from the demo distribution.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"

dist="$root/build/demo/dist"
product="$HOME/Applications/Lumaro WPs"
if [ ! -x "$product/install_zr.app/Contents/MacOS/install_zr" ]; then
  # The wizard's copy, done by hand: the common content and one variant, then the installation.
  product="$root/build/demo/installed"
  if [ ! -x "$product/install_zr.app/Contents/MacOS/install_zr" ]; then
    echo "Preparing an installed demo product in $product"
    rm -rf "$product"
    mkdir -p "$product"
    (cd "$dist/data" && find . -mindepth 1 -maxdepth 1 ! -name 'kr_*' -exec cp -a {} "$product/" \;)
    cp -a "$dist/data/kr_Lumaro Pro/." "$product/"
    QT_QPA_PLATFORM=offscreen "$product/install_zr.app/Contents/MacOS/install_zr"
  fi
fi

installer="$product/install_zr.app/Contents/MacOS/install_zr"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the update manager needs one. To run it on a virtual display:"
  echo "  xvfb-run -s \"-screen 0 1280x800x24\" bash demo/run-update-demo.sh"
  exit 0
fi

# The demo's signing key pair, made once: the server signs its status replies with the secret key,
# and the update manager, given the public key, accepts only replies signed with it.
keys="$root/build/demo/keys"
if [ ! -e "$keys/update.secret" ]; then
  echo "Making the signing key pair in $keys"
  mkdir -p -m 700 "$keys"
  "$root/build/bin/update_server" keygen --secret "$keys/update.secret" --public "$keys/update.pub" >/dev/null
fi

echo "Starting update_server with the repository $root/build/demo/repo"
# A free port: the line "listening on HOST:PORT" tells which.
coproc SERVER {
  exec "$root/build/bin/update_server" --root "$root/build/demo/repo" --listen 127.0.0.1:0 \
    --signing-key "$keys/update.secret"
}
server=$SERVER_PID
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
read -r _ _ host <&"${SERVER[0]}" || { echo "update_server did not start" >&2; exit 1; }
echo "update_server listens on $host"

echo "Starting the update manager of $product"
status=0
INSTALL_ZR_UPDATE_HOST="$host" INSTALL_ZR_UPDATE_PUBLIC_KEY="$(cat "$keys/update.pub")" "$installer" check ||
  status=$?
exit "$status"
