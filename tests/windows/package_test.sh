#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows packages under Wine, in a prefix of the test's own, so that
# what is left after the uninstall can be told from what was there before:
# the installer installs silently (/S) what it should where it should, with
# a Start-menu shortcut and an uninstall entry that gives its size; its pages
# speak the display language (French, English), the directory page's sizes
# with its decimal sign; the installed console
# program answers; a running Diapason is closed before the silent uninstall
# and before a silent install over it; the silent uninstall takes everything
# away again. The portable zip holds the same programs, which run from where
# it is unpacked.
#
#   package_test.sh WINE_RUN DIR INSTALLER ZIP PROBE
set -euo pipefail

[ $# -eq 5 ] || { echo "usage: package_test.sh WINE_RUN DIR INSTALLER ZIP PROBE" >&2; exit 2; }
# The installer's pages and the running window need a display of their own.
if [ -z "${DIAPASON_PACKAGE_TEST_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "package_test: xvfb-run is missing (scripts/deps)" >&2; exit 1; }
  DIAPASON_PACKAGE_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
wine_run=$1
dir=$2
installer=$3
zip=$4
# The tests' eyes on the window (tests/win32/probe.cpp): it presses the loop.
probe=$5
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
for tool in unzip file xdotool; do
  command -v "$tool" >/dev/null || { echo "package_test: $tool is missing (scripts/windows)" >&2; exit 1; }
done

rm -rf "$dir"
mkdir -p "$dir"
# No session bus: with a display and none named, Wine's programs would
# start one of their own (dbus-launch), which would outlive the prefix.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus"
wine() { "$wine_run" --dir "$dir" "$@"; }
# A Diapason held below (hold_past_window) let go and its holder ended, then
# every process of the prefix stopped on the way out; one left fails the test.
holder=
held_pid=
let_go() {
  [ -z "$holder" ] || { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; } || true
  [ -z "$held_pid" ] || kill -CONT "$held_pid" 2>/dev/null || true
  holder=
  held_pid=
}
trap 'status=$?; let_go; "$wine_run" --dir "$dir" --stop || status=1; exit $status' EXIT
wine --setup >/dev/null

drive_c=$dir/prefix/drive_c
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Diapason'
installed="$drive_c/Program Files/Diapason"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Diapason.lnk"
# What is in the prefix, temporary files and Wine's own logs left out.
snapshot() {
  (cd "$drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune \
    -o -path './users/*/AppData/Local/Temp' -prune -o -print | LC_ALL=C sort)
}
# Until the condition holds, for a sanity deadline.
wait_until() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
registry_value() {
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# A 32-bit stub would run nothing under a 64-bit-only Wine and say 0.
file -b "$installer" | grep -q 'PE32+' || fail "the installer is not a 64-bit program: $(file -b "$installer")"

before=$(snapshot)
wine "$installer" /S >/dev/null 2>&1 <<<"" || true
wait_until test -f "$installed/uninstall.exe" || fail "no uninstaller installed"
for f in diapason.exe diapason.com COPYING.txt uninstall.exe; do
  [ -f "$installed/$f" ] || fail "$f not installed"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut \"Diapason\""
[ "$(registry_value DisplayName)" = Diapason ] || fail "no uninstall entry named Diapason"
[ "$(registry_value DisplayVersion)" = "$(basename "$installer" | sed -n 's/^Diapason-\([0-9.]*\)-setup.*/\1/p')" ] ||
  fail "the uninstall entry's version is \"$(registry_value DisplayVersion)\""
uninstall=$(registry_value QuietUninstallString)
[ "$uninstall" = '"C:\Program Files\Diapason\uninstall.exe" /S' ] ||
  fail "the quiet uninstall command is \"$uninstall\""

answer=$(wine 'C:\Program Files\Diapason\diapason.com' --note A4 </dev/null 2>&1 | tr -d '\r')
[ "$answer" = 440 ] || fail "the installed diapason.com --note A4 answered \"$answer\""
size=$(registry_value EstimatedSize)
# The two programs and the licence, in KiB: some megabytes.
if [[ ! "$size" =~ ^0x[0-9a-fA-F]+$ ]] || [ $((size)) -lt 1000 ] || [ $((size)) -gt 50000 ]; then
  fail "the uninstall entry's EstimatedSize is \"$size\""
fi

# The first page's title, in the display language Wine takes from LANG (the
# pages' subcaption, a blank, ends it); then, past the licence, the
# directory page's two sizes as the page shows them (their labels' ids,
# 1023 and 1024), in that language's decimal sign, when it opens and once a
# folder is typed. Then the installer is ended with nothing installed.
#   LANG|title|space required|space available (extended regular expressions)
rows=(
  "fr_FR.UTF-8|Installation de Diapason|Espace requis : [0-9]+,[0-9] Mo|Espace disponible : [0-9]+,[0-9] [KMGT]o"
  "en_US.UTF-8|Diapason Setup|Space required: [0-9]+\.[0-9] MB|Space available: [0-9]+\.[0-9] [KMGT]B"
)
# A control's text on the page titled $1, by its id $2, from the probe's
# JSON (a text with no quotation mark in it).
label() {
  printf 'controls %s\n' "$1" | wine "$probe" 2>/dev/null | tr -d '\r' |
    grep -o "{\"id\":$2,\"text\":\"[^\"]*\"}" | head -n 1 |
    sed 's/^.*"text":"//; s/"}$//; s/\\\\/\\/g'
}
page_shown() { [ -n "$(label "$1" 1023)" ]; }
# The installer's window focused, once it is mapped (a window found by its
# name before that refuses the focus).
focus_page() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1 ?\$" | head -n 1)
  [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null
}
folder_is() { [ "$(label "$1" 1019)" = "$2" ]; }
folder=
for row in "${rows[@]}"; do
  IFS='|' read -r lang title required available <<<"$row"
  required="^$required\$"
  available="^$available\$"
  # Not through the function: the process killed below must be Wine's.
  LANG=$lang LC_ALL=$lang "$wine_run" --dir "$dir" "$installer" </dev/null >/dev/null 2>&1 &
  setup=$!
  if wait_until focus_page "$title"; then
    # The licence accepted (its default button), the directory page.
    xdotool key Return
    if wait_until page_shown "$title"; then
      folder=$(label "$title" 1019)
      for when in "opened" "a folder typed"; do
        if [ "$when" = "a folder typed" ]; then
          # At the end of the folder's box, which has the focus.
          xdotool key End type 2
          wait_until folder_is "$title" "${folder}2" ||
            fail "$lang: the directory page's folder is \"$(label "$title" 1019)\" after a 2 typed"
        fi
        shown=$(label "$title" 1023)
        [[ "$shown" =~ $required ]] || fail "$lang, $when: the space required reads \"$shown\""
        shown=$(label "$title" 1024)
        [[ "$shown" =~ $available ]] || fail "$lang, $when: the space available reads \"$shown\""
      done
    else
      fail "no directory page after the licence in $lang"
    fi
  else
    fail "no installer page titled \"$title\" in $lang"
  fi
  kill "$setup" 2>/dev/null || true
  wait "$setup" 2>/dev/null || true
  wait_until sh -c '! xdotool search --name "^$1 ?\$" >/dev/null' _ "$title" ||
    fail "the installer titled \"$title\" did not end"
done
typed=$drive_c/$(printf '%s2' "${folder#C:\\}" | tr '\\' /)
[ -z "$folder" ] || [ ! -e "$typed" ] || fail "an installer ended on its directory page installed into ${folder}2"

# The programs the installer carries, as the zip holds them.
portable=$dir/portable
mkdir -p "$portable"
unzip -q "$zip" -d "$portable"
new_files=$portable/Diapason

# A running Diapason: each run closes it first and waits for its process,
# which outlives its window while the loop fades out; then every file is
# the new one, or the run fails and the installation is as it was.
window_up() { xdotool search --name "^Calcul de fréquence\$" >/dev/null; }
window_gone() { ! window_up; }
window_pid=
start_window() {
  # Not through the function: the process killed below must be Wine's.
  "$wine_run" --dir "$dir" 'C:\Program Files\Diapason\diapason.exe' </dev/null >/dev/null 2>&1 &
  window_pid=$!
  wait_until window_up || fail "the installed diapason.exe shows no window"
}
start_looping() {
  start_window
  printf 'click chkboucle\npanel\n' | wine "$probe" 2>/dev/null | tr -d '\r' |
    grep -q '"chkboucle":true' || fail "the loop toggle did not turn on"
}
# The Linux process that runs the installed diapason.exe under Wine.
diapason_process() {
  local entry
  for entry in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$entry/environ" | grep -qxF "WINEPREFIX=$dir/prefix" || continue
    tr '\0' '\n' 2>/dev/null <"$entry/cmdline" | head -n 1 |
      grep -qixF 'C:\Program Files\Diapason\diapason.exe' && { echo "${entry#/proc/}"; return 0; }
  done
  return 1
}
# The loop's fade-out goes on after the window has gone, for some tenths of
# a second, longer on a busy machine: here its process is held (stopped) as
# soon as the probe finds its window gone, for three seconds, so that a run
# taking "no window" for "no process" meets its program still there. $held
# says whether the process was caught before it ended.
held=$dir/held
hold_past_window() {
  held_pid=$(diapason_process) || { fail "no process of the installed diapason.exe"; return; }
  rm -f "$held" "$held.up"
  (
    printf 'window\ngone\n' | wine "$probe" 2>/dev/null | {
      read -r _ && touch "$held.up"
      read -r _
      kill -STOP "$held_pid" 2>/dev/null || true
      # Stopped (T), not already ended (Z, or no longer there).
      if [ "$(sed 's/^.*) //' "/proc/$held_pid/stat" 2>/dev/null | cut -c1)" = T ]; then
        echo held >"$held"
        sleep 3
        kill -CONT "$held_pid"
      else
        echo ended >"$held"
      fi
    }
  ) &
  holder=$!
  wait_until test -e "$held.up" || fail "the probe did not answer"
}
# Once the run has ended: the holder's end, and whether the row held.
released() {
  wait "$holder" 2>/dev/null || true
  holder=
  held_pid=
  [ "$(cat "$held" 2>/dev/null)" = held ] ||
    fail "$1: Diapason's process had ended with its window, before it could be held"
}
# The uninstaller runs from a copy of itself in the temporary folder, which
# the one started returns beside at once: its end is that copy's.
uninstaller_running() {
  local entry
  for entry in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$entry/environ" | grep -qxF "WINEPREFIX=$dir/prefix" || continue
    tr '\0' ' ' 2>/dev/null <"$entry/cmdline" | grep -qi '\\~nsu[^\\]*\.tmp\\' && return 0
  done
  return 1
}
uninstaller_ended() { ! uninstaller_running; }
files=(diapason.exe diapason.com COPYING.txt uninstall.exe)
# The installation before a run, to tell it whole afterwards.
kept=$dir/kept
keep() {
  rm -rf "$kept"
  mkdir -p "$kept"
  cp -a "$installed/." "$kept/"
}
whole() {
  local f
  for f in "${files[@]}"; do cmp -s "$kept/$f" "$installed/$f" || return 1; done
  [ -f "$shortcut" ] && [ "$(registry_value DisplayName)" = Diapason ]
}
gone() { [ ! -e "$installed" ] && [ ! -e "$shortcut" ] && [ -z "$(registry_value DisplayName)" ]; }

# A silent update while the loop plays, over programs told apart from the
# new ones by a byte after their end (which Windows' loader ignores).
for f in diapason.exe diapason.com; do printf x >>"$installed/$f"; done
keep
start_looping
hold_past_window
status=0
wine "$installer" /S >/dev/null 2>&1 <<<"" || status=$?
released "the silent update over a playing loop"
if [ $status -eq 0 ]; then
  window_gone || fail "the silent update over a playing loop left Diapason running"
  for f in diapason.exe diapason.com COPYING.txt; do
    cmp -s "$new_files/$f" "$installed/$f" || fail "the silent update over a playing loop said 0 and kept the old $f"
  done
  [ -f "$installed/uninstall.exe" ] || fail "the silent update over a playing loop lost uninstall.exe"
else
  whole || fail "the silent update over a playing loop failed ($status) and changed the installation"
fi
wait "$window_pid" 2>/dev/null || true

# A silent uninstall while the loop plays: all gone, or all there.
start_looping
keep
hold_past_window
wine 'C:\Program Files\Diapason\uninstall.exe' /S >/dev/null 2>&1 <<<"" || true
wait_until uninstaller_ended || fail "the silent uninstall did not end"
released "the silent uninstall over a playing loop"
window_gone || fail "the silent uninstall over a playing loop left Diapason running"
if ! gone && ! whole; then
  fail "the silent uninstall over a playing loop left: $(ls "$installed" 2>/dev/null | tr '\n' ' ')"
fi
wait "$window_pid" 2>/dev/null || true
# Reinstalled when it chose to fail, so that the uninstaller below has its
# whole installation to start from.
if ! gone; then
  wine 'C:\Program Files\Diapason\uninstall.exe' /S >/dev/null 2>&1 <<<"" || true
  wait_until uninstaller_ended
  wait_until gone || fail "the silent uninstall left: $(ls "$installed" 2>/dev/null | tr '\n' ' ')"
fi
after=$(snapshot)
left=$(comm -13 <(echo "$before") <(echo "$after"))
[ -z "$left" ] || fail "left in the prefix after the uninstall:
$left"

# The uninstaller asked to go ahead while Diapason, started after it, runs:
# it says so and removes nothing; closed, and Retry chosen, all goes.
wine "$installer" /S >/dev/null 2>&1 <<<"" || fail "the install over nothing running failed"
keep
# Its é, in the title's Latin-1 that X has, stands for any one or two bytes;
# the page's title ends in a blank (its subcaption), the message box's not.
page="^D.{1,2}sinstallation de Diapason \$"
message="^D.{1,2}sinstallation de Diapason\$"
LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 wine 'C:\Program Files\Diapason\uninstall.exe' </dev/null >/dev/null 2>&1 || true
wait_until xdotool search --name "$page" >/dev/null || fail "no uninstaller page titled \"$page\""
start_window
# « Désinstaller », where the page's buttons are at 96 dpi.
xdotool search --name "$page" | head -n 1 | xargs -I{} xdotool mousemove --window {} 360 336 click 1
asked() { xdotool search --name "$message" >/dev/null || [ ! -e "$installed/diapason.com" ]; }
wait_until asked || fail "the uninstaller asked to go ahead while Diapason ran said nothing"
whole || fail "the uninstaller asked to go ahead while Diapason ran removed some of it"
kill "$window_pid" 2>/dev/null || true
wait "$window_pid" 2>/dev/null || true
# « Réessayer », the message box's first button.
xdotool search --name "$message" | head -n 1 | xargs -r -I{} xdotool windowfocus --sync {} key Return
wait_until gone || fail "the uninstaller, Retry chosen once Diapason had closed, left: $(ls "$installed" 2>/dev/null | tr '\n' ' ')"
xdotool search --name "$page" | xargs -r -n1 xdotool windowkill 2>/dev/null || true
wait_until uninstaller_ended || fail "the uninstaller did not end"

listed=$(cd "$portable" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "./Diapason/COPYING.txt ./Diapason/diapason.com ./Diapason/diapason.exe " ] ||
  fail "the zip holds: $listed"
version=$(wine "$portable/Diapason/diapason.com" --version </dev/null 2>&1 | tr -d '\r' | head -n 1)
[ "$version" = "diapason $(basename "$installer" | sed -n 's/^Diapason-\([0-9.]*\)-setup.*/\1/p')" ] ||
  fail "the unpacked diapason.com --version answered \"$version\""

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "packages: installed, ran, uninstalled with nothing left; the zip runs"
