#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a distribution makes it: dpkg-buildpackage on a copy
# of the source tree (it writes into the tree's parent directory) builds the
# binary package and its debug symbols, lintian finds neither an error nor a
# warning, the package holds the installed files, the manual pages and the
# Debian documents, its Depends names what the program loads at run time,
# and apt would install it on this machine (simulated: nothing is changed).
# Usage: deb_test.sh SOURCE_DIR APP_ID VERSION
set -euo pipefail

source=$1
id=$2
version=$3

for tool in git dpkg-buildpackage dpkg-deb lintian apt-get; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The files a clone would hold, as they stand in the work tree: no build
# tree, nothing ignored.
tree=$work/diapason
mkdir "$tree"
git -C "$source" ls-files -z --cached --others --exclude-standard |
  (cd "$source" && tar --null --ignore-failed-read -T - -cf -) | tar -x -C "$tree"

jobs=$(nproc)
(cd "$tree" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/diapason_${version}_$arch.deb
changes=$work/diapason_${version}_$arch.changes
for file in "$deb" "$work/diapason-dbgsym_${version}_$arch.deb" "$changes"; do
  [ -f "$file" ] || fail "dpkg-buildpackage did not make $(basename "$file"): $(ls "$work")"
done
[ "$failures" -eq 0 ] || exit 1
# The package's own tests ran in the build, and none was skipped.
grep -q '^100% tests passed, 0 tests failed' "$work/build.log" ||
  fail "the build's tests: $(grep -E 'tests passed|tests failed' "$work/build.log")"
! grep -q 'Not Run\|\*\*\*Skipped' "$work/build.log" || fail "the build skipped tests"

# Errors and warnings fail; the informational tags are shown.
lintian --fail-on error,warning --info --pedantic "$changes" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"
grep -E '^[IPX]: ' "$work/lintian.log" | sed 's/^/lintian says: /' || true

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = diapason ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project's is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"

depends=$(field Depends)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins \
               libpulse0 qt6-translations-l10n; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
[[ ", $(field Recommends)," == *", qt6-wayland,"* ]] || fail "Recommends lacks qt6-wayland: $(field Recommends)"

actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected=$(sort <<END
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
./usr/share/man/man1/diapason.1.gz
./usr/share/man/fr/man1/diapason.1.gz
./usr/share/doc/diapason/changelog.gz
./usr/share/doc/diapason/copyright
END
)
[ "$actual" = "$expected" ] || fail "file list differs:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /')"

# The packaged program answers from a terminal, with no display.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/diapason" --a4 442 --note A4) ||
  fail "the packaged program did not answer --note"
[ "$answer" = 442 ] || fail "the packaged program says '$answer' for A4 at 442 Hz"

# apt resolves the dependencies and would install it without removing anything.
apt-get install --simulate --reinstall --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get would not install it: $(cat "$work/apt.log")"
grep -q '^Inst diapason ' "$work/apt.log" || fail "apt-get would not install diapason: $(cat "$work/apt.log")"
! grep -q '^Remv ' "$work/apt.log" || fail "apt-get would remove packages: $(grep '^Remv ' "$work/apt.log")"

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb") and its dbgsym built, lintian clean, apt would install it"
