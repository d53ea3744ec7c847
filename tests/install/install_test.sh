#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed program as a desktop sees it: `cmake --install` into a fresh
# prefix puts the program, its menu entry, its AppStream description and its
# icon where the desktop looks, the validators find nothing to say, and the
# installed program's window and message box carry the icon and the class the
# entry names.
# Usage: install_test.sh BUILD_DIR APP_ID VERSION
set -euo pipefail

build=$1
id=$2
version=$3

for tool in desktop-file-validate appstreamcli identify convert Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
action_pid=
cleanup() {
  # Each step on its own: a failing kill or wait must not skip the rest.
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [ -n "$action_pid" ]; then kill "$action_pid" 2>/dev/null || true; wait "$action_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
hicolor=$prefix/share/icons/hicolor
expected=(
  "bin/diapason"
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/icons/hicolor/16x16/apps/$id.png"
  "share/icons/hicolor/32x32/apps/$id.png"
  "share/icons/hicolor/48x48/apps/$id.png"
  "share/icons/hicolor/64x64/apps/$id.png"
  "share/icons/hicolor/128x128/apps/$id.png"
  "share/icons/hicolor/256x256/apps/$id.png"
  "share/man/man1/diapason.1"
  "share/man/fr/man1/diapason.1"
)
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/diapason" ] || fail "bin/diapason is not executable"
[ "$failures" -eq 0 ] || exit 1

# Validators: not a hint, warning or error (AppStream's pedantic notes aside:
# the only one is the capital letter in the id, which desktop ids carry).
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
[ -z "$report" ] || fail "desktop-file-validate: $report"
appstreamcli validate --no-net --strict "$metainfo" >"$work/as.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/as.log")"
# The tree check also finds the entry that the metainfo's launchable names.
appstreamcli validate-tree --no-net --strict "$prefix" >"$work/astree.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/astree.log")"

key() { # file key: the value of key= in the Desktop Entry group
  sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$2=//p}" "$1"
}
[ "$(key "$entry" Name)" = "Diapason" ] || fail "Name is '$(key "$entry" Name)'"
[ "$(key "$entry" Icon)" = "$id" ] || fail "Icon is '$(key "$entry" Icon)', not the id"
[ "$(key "$entry" Exec)" = "diapason" ] || fail "Exec is '$(key "$entry" Exec)'"
[ -n "$(key "$entry" Comment)" ] || fail "no English Comment"
# The two reference pitches the menu offers, named in both languages.
action() { # action key: the value of key= in that action's group
  sed -n "/^\[Desktop Action $1\]/,/^\[/{s/^$2=//p}" "$entry"
}
[ "$(key "$entry" Actions)" = "a4-442;a4-415;" ] || fail "Actions is '$(key "$entry" Actions)'"
[ "$(action a4-442 Exec)" = "diapason --a4 442" ] || fail "the 442 action runs '$(action a4-442 Exec)'"
[ "$(action a4-442 'Name\[fr\]')" = "la = 442 Hz" ] || fail "the 442 action's French name"
[ "$(action a4-415 Exec)" = "diapason --a4 415" ] || fail "the 415 action runs '$(action a4-415 Exec)'"
[ "$(action a4-415 'Name\[fr\]')" = "la = 415 Hz (baroque)" ] ||
  fail "the 415 action's French name"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
  fail "the metainfo gives no project licence GPL-3.0-or-later"
[ -n "$(key "$entry" 'Comment\[fr\]')" ] || fail "no French Comment"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo's launchable is not $id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
  fail "the metainfo has no release $version with a date"
for lang in '' ' xml:lang="fr"'; do
  grep -q "<summary$lang>" "$metainfo" || fail "no summary$lang"
  grep -q "<p$lang>" "$metainfo" || fail "no description paragraph$lang"
done

# Each PNG at its size and in the drawing's two colours only: a size scaled
# from another drawing would show blended edge pixels.
for side in 16 32 48 64 128 256; do
  png=$hicolor/${side}x$side/apps/$id.png
  size=$(identify -format '%wx%h' "$png")
  [ "$size" = "${side}x$side" ] || fail "$side icon is $size"
  colours=$(convert "$png" -alpha off -format %c histogram:info:- |
    sed -n 's/.*\(#[0-9A-F]\{6\}\).*/\1/p' | sort | tr '\n' ' ')
  [ "$colours" = "#000080 #FFFFFF " ] || fail "$side icon has colours: $colours"
done

# The installed program on a private X server, with no sound server to reach.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
export PULSE_SERVER=unix:$work/run/no-sound-server
# No session bus either: libdbus would start one of its own and leave it behind.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/run/no-bus
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
# A desktop session's locale: in the bare C locale Qt writes the title's UTF-8
# bytes into the Latin-1 WM_NAME, and xdotool cannot match it.
export LC_ALL=C.UTF-8

"$prefix/bin/diapason" >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Calcul de fréquence$' | head -1) ||
  { echo "the window did not show: $(cat "$work/app.log")" >&2; exit 1; }

# WM_CLASS is "instance", "class"; desktops match the class with StartupWMClass.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"/\1/p')
[ "$class" = "$(key "$entry" StartupWMClass)" ] ||
  fail "window class '$class', entry's StartupWMClass '$(key "$entry" StartupWMClass)'"

icon_sizes() { # window: the sizes in its _NET_WM_ICON
  xprop -id "$1" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)):.*/\1x\2/p' | tr '\n' ' '
}
for want in 16x16 32x32 48x48; do
  [[ " $(icon_sizes "$window") " == *" $want "* ]] || fail "window icon lacks $want: $(icon_sizes "$window")"
done

# A letter in the frequency box (fourth in the Tab order) brings the message box.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Tab Tab Tab x
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Diapason$' | head -1) ||
  fail "no message box after a letter in the frequency box"
if [ -n "$box" ]; then
  for want in 16x16 32x32; do
    [[ " $(icon_sizes "$box") " == *" $want "* ]] || fail "message box icon lacks $want: $(icon_sizes "$box")"
  done
fi

# The menu's 442 Hz entry, as the desktop runs it: the window says its pitch.
read -r -a command <<<"$(action a4-442 Exec)"
"$prefix/bin/${command[0]}" "${command[@]:1}" >"$work/action.log" 2>&1 &
action_pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Calcul de fréquence — la = 442 Hz$' >/dev/null ||
  fail "'${command[*]}' showed no window titled 'Calcul de fréquence — la = 442 Hz': $(cat "$work/action.log")"

[ "$failures" -eq 0 ] || exit 1
echo "installed into a prefix: ${#expected[@]} files, validators clean, window class $class"
