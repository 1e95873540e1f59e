#!/usr/bin/env bash
# Installs the .deb of update_server on this machine as an administrator would, publishes a module
# build as the service's user, starts the server the way its systemd unit does (its user, the
# settings file's values), asks it for the status and the package, and purges the package again.
# It changes the machine (a package, a system user, /var/lib/update-server): CI runs it on its fresh
# machine; ctest never does. Needs root.
#   install-deb.sh BUILD_DIR
# Exit code 77 (skipped) without root or dpkg.
set -euo pipefail
build="$(cd "$1" && pwd)"
[ "$(id -u)" = 0 ] || { echo "install-deb.sh: needs root (it installs a package)"; exit 77; }
command -v dpkg >/dev/null || { echo "install-deb.sh: not a Debian system"; exit 77; }
if dpkg -s update-server >/dev/null 2>&1; then
  echo "install-deb.sh: update-server is installed on this machine already; it is left as it is"
  exit 77
fi

# curl asks the server as a client would.
bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/install-deps.sh" curl >/dev/null

work="$(mktemp -d)"
chmod 755 "$work"
server_pid=""
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || wait "$server_pid" 2>/dev/null || true
  dpkg -s update-server >/dev/null 2>&1 && apt-get purge -y update-server >/dev/null 2>&1
  rm -rf "$work" /var/lib/update-server
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=("$work"/out/update-server_*.deb)
[ -f "${deb[0]}" ] || fail "no .deb made"

# apt-get resolves the package's dependencies as a user's installation would.
apt-get install -y "${deb[0]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "the .deb does not install"; }
getent passwd update-server >/dev/null || fail "no user update-server"
[ -d /var/lib/update-server/repository ] || fail "no repository folder"
[ "$(stat -c %U /var/lib/update-server/repository)" = update-server ] || fail "the repository is not the user's"
[ -f /lib/systemd/system/update-server.service ] || fail "no systemd unit"
[ -x /usr/bin/update_server ] || fail "no /usr/bin/update_server"

# A module build, published as the settings file says.
mkdir -p "$work/stage"
echo "12/12/26 - Build: 7" >"$work/stage/KR8_demo.ver"
echo "module" >"$work/stage/module.txt"
(cd "$work/stage" && 7za a -t7z -bd "$work/KR8_demo.7z" . >/dev/null)
chmod 644 "$work/KR8_demo.7z"
set -a
. /etc/default/update-server
set +a
runuser -u update-server -- /usr/bin/update_server publish --root "$UPDATE_SERVER_ROOT" "$work/KR8_demo.7z" \
  >"$work/publish.log" 2>&1 || { cat "$work/publish.log"; fail "publish as update-server"; }

# Started as the unit starts it, on a free port of this machine instead of the settings file's.
runuser -u update-server -- /usr/bin/update_server --root "$UPDATE_SERVER_ROOT" --listen 127.0.0.1:0 \
  $UPDATE_SERVER_OPTIONS >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q "listening on" "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
host="$(sed -n 's/^listening on //p' "$work/server.out")"
[ -n "$host" ] || { cat "$work/server.err"; fail "the server did not start"; }

status="$(curl -sf "http://$host/UtilityASP/download/tundraQ7i/status.asp?moduli=kr8_demo-_&data=2026-12-12")" ||
  fail "no status reply"
# One item: the key, the package path, the date, the build and the package's SHA-256.
IFS='|' read -r key path date buildNo sha <<<"$(sed -e 's/__$//' -e 's/-_/|/g' <<<"$status")"
[ "$key" = kr8_demo ] && [ "$date" = 12/12/26 ] && [ "$buildNo" = 7 ] || fail "the status reply: $status"
curl -sf -o "$work/got.7z" "http://$host/UtilityASP/download/tundraQ7i/$path" || fail "no package at $path"
[ "$(sha256sum <"$work/got.7z" | cut -d' ' -f1)" = "$sha" ] || fail "the package differs from its announced hash"
echo "installed, published and served: $(basename "${deb[0]}"); status: $status"

kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=""
apt-get purge -y update-server >/dev/null 2>&1 || fail "the package does not purge"
getent passwd update-server >/dev/null && fail "the user update-server is left after purge"
echo "purged: the published build is kept in /var/lib/update-server, as the package promises"
[ -d /var/lib/update-server/repository ] || fail "purge deleted the published builds"
