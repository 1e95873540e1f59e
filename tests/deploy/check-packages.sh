#!/usr/bin/env bash
# Makes the packages of a build with cpack into a temporary folder and checks what they hold: the
# .deb's files, control fields, maintainer scripts, systemd unit and settings file, and the
# client archive's layout. Needs no root: nothing is installed.
#   check-packages.sh BUILD_DIR
# Exit code 77 (skipped) where dpkg-deb is missing.
set -euo pipefail
build="$1"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is missing: not a Debian system"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_line() { # FILE LINE: the file holds LINE as a whole line
  grep -qxF -- "$2" "$1" || fail "$(basename "$1") lacks the line: $2"
}

# Without dpkg-dev the dependency list on libraries cannot be made; everything else is the same.
shlibdeps=ON
command -v dpkg-shlibdeps >/dev/null || shlibdeps=OFF
(cd "$build" && cpack -G DEB -B "$work/out" -D CPACK_DEBIAN_SERVER_PACKAGE_SHLIBDEPS=$shlibdeps >/dev/null &&
  cpack -G TGZ -B "$work/out" >/dev/null)
deb=("$work"/out/update-server_*.deb)
tgz=("$work"/out/lumaro-clients-*.tar.gz)
[ -f "${deb[0]}" ] || { echo "FAIL: no .deb made"; exit 1; }
[ -f "${tgz[0]}" ] || { echo "FAIL: no client archive made"; exit 1; }

# --- the .deb ---
[ "$(dpkg-deb -f "${deb[0]}" Package)" = update-server ] || fail "package name"
depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for needed in p7zip-full adduser; do
  [[ ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
done
if [ $shlibdeps = ON ]; then
  [[ "$depends" == *libqt6core6* && "$depends" == *libsodium* ]] || fail "Depends lacks the libraries: $depends"
fi

dpkg-deb -c "${deb[0]}" | awk '{ print $1, $6 }' >"$work/files"
for entry in "-rwxr-xr-x ./usr/bin/update_server" "-rw-r--r-- ./lib/systemd/system/update-server.service" \
  "-rw-r--r-- ./etc/default/update-server"; do
  expect_line "$work/files" "$entry"
done
# Folders the service writes are made by postinst, owned by its user, not shipped.
if grep -q '/var/' "$work/files"; then fail "the package ships files below /var"; fi

dpkg-deb -e "${deb[0]}" "$work/control"
expect_line "$work/control/conffiles" "/etc/default/update-server"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "$script is missing or not executable"
  sh -n "$work/control/$script" || fail "$script is not valid sh"
done
# Off until the administrator enables it: no maintainer script enables or starts the service.
if cat "$work/control/postinst" "$work/control/prerm" "$work/control/postrm" | grep -v '^ *#' |
  grep -E 'systemctl +(--[a-z-]+ +)*(enable|start)|deb-systemd-(helper +enable|invoke +start)'; then
  fail "a maintainer script enables or starts the service"
fi
grep -q 'adduser --system' "$work/control/postinst" || fail "postinst does not make the system user"
grep -q '/var/lib/update-server/\?' "$work/control/postinst" || fail "postinst does not name /var/lib/update-server"

dpkg-deb -x "${deb[0]}" "$work/root"
unit="$work/root/lib/systemd/system/update-server.service"
for line in "User=update-server" "Group=update-server" "EnvironmentFile=/etc/default/update-server" \
  'ExecStart=/usr/bin/update_server --root ${UPDATE_SERVER_ROOT} --listen ${UPDATE_SERVER_LISTEN} $UPDATE_SERVER_OPTIONS' \
  "NoNewPrivileges=yes" "ProtectSystem=strict" "ReadWritePaths=/var/lib/update-server" "PrivateTmp=yes" \
  "WantedBy=multi-user.target"; do
  expect_line "$unit" "$line"
done
# The settings file is what the service reads: the repository below /var/lib, this machine only.
(
  set +u
  . "$work/root/etc/default/update-server"
  [ "$UPDATE_SERVER_ROOT" = /var/lib/update-server/repository ] || exit 1
  [ "$UPDATE_SERVER_LISTEN" = 127.0.0.1:8765 ] || exit 1
  [ -z "$UPDATE_SERVER_OPTIONS" ] || exit 1
) || fail "the settings file's values"
# The packed program runs.
"$work/root/usr/bin/update_server" --help >/dev/null 2>&1 || fail "the packed update_server does not run"

# --- the client archive: one top folder, the bundles as the build lays them out ---
tar -tzvf "${tgz[0]}" | awk '{ print $1, $6 }' >"$work/clients"
top="$(basename "${tgz[0]}" .tar.gz)"
for entry in "-rwxr-xr-x $top/bin/setupwizard.app/Contents/MacOS/setupwizard" \
  "-rwxr-xr-x $top/bin/install_zr.app/Contents/MacOS/install_zr" "-rw-r--r-- $top/language.sqlite"; do
  expect_line "$work/clients" "$entry"
done
if grep -v "^[^ ]* $top/" "$work/clients"; then fail "the client archive has entries outside $top/"; fi
if grep -q 'update_server' "$work/clients"; then fail "the client archive holds the server"; fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "packages checked: $(basename "${deb[0]}") (library dependencies: $shlibdeps), $(basename "${tgz[0]}")"
