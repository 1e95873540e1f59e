#!/usr/bin/env bash
# Installs what the build needs, builds, and starts the setup wizard on the demo distribution.
# The product ends up in $HOME/Applications/<first line of defp.ini> ("Lumaro WPs" in the demo).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"

dist="$root/build/demo/dist"
wizard="$dist/setupwizard.app/Contents/MacOS/setupwizard"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the wizard needs one. To run it on a virtual display:"
  echo "  xvfb-run -s \"-screen 0 1280x800x24\" \"$wizard\""
  exit 0
fi
echo "Starting the setup wizard from $dist"
cd "$dist"
exec "$wizard"
