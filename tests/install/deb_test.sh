#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as apt sees it: cpack makes diapason_<version>_<arch>.deb
# with the control fields a package needs and the libraries it links as
# dependencies, it holds exactly the installed files under /usr, and apt
# would install it on this machine (simulated: nothing is changed).
# Usage: deb_test.sh BUILD_DIR APP_ID VERSION
set -euo pipefail

build=$1
id=$2
version=$3

for tool in cpack dpkg-deb dpkg-shlibdeps apt-get; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/diapason_${version}_$arch.deb
[ -f "$deb" ] || { echo "no $deb; cpack made: $(ls "$work")" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = diapason ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
description=$(field Description)
[ "$(head -1 <<<"$description")" = "note and frequency calculator for musicians" ] ||
  fail "Description summary: $(head -1 <<<"$description")"
[ "$(wc -l <<<"$description")" -gt 1 ] || fail "Description has no long text"
! grep -q '.\{81\}' <<<"$description" || fail "Description has lines over 80 columns"

# shlibdeps puts in what the program links; the window-system plugins and
# libpulse are loaded at run time and named by hand.
depends=$(field Depends)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins \
               libpulse0; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

# Exactly the installed files, under /usr, nothing else brought along.
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected=$(sort <<EOF
./usr/bin/diapason
./usr/share/applications/$id.desktop
./usr/share/metainfo/$id.metainfo.xml
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/icons/hicolor/16x16/apps/$id.png
./usr/share/icons/hicolor/32x32/apps/$id.png
./usr/share/icons/hicolor/48x48/apps/$id.png
./usr/share/icons/hicolor/64x64/apps/$id.png
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/256x256/apps/$id.png
EOF
)
[ "$actual" = "$expected" ] || fail "file list differs:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /')"
dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/diapason" && $1 != "-rwxr-xr-x" {exit 1}' ||
  fail "usr/bin/diapason is not -rwxr-xr-x"

# apt resolves the dependencies and would install it without removing anything.
apt-get install --simulate --reinstall --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get would not install it: $(cat "$work/apt.log")"
grep -q '^Inst diapason ' "$work/apt.log" || fail "apt-get would not install diapason: $(cat "$work/apt.log")"
! grep -q '^Remv ' "$work/apt.log" || fail "apt-get would remove packages: $(grep '^Remv ' "$work/apt.log")"

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): Depends: $depends"
