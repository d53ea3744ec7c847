#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages: man renders each without a warning at 80 columns, and
# each has the sections a manual page has, in its language.
# Usage: man_test.sh MAN_DIR
set -euo pipefail

dir=$1
command -v man >/dev/null || { echo "missing tool: man (scripts/deps installs man-db)" >&2; exit 1; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

check() { # page sections...
  local page=$1
  shift
  local warnings text
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  for section in "$@"; do
    grep -qx "$section" <<<"$text" || fail "$page has no section $section"
  done
  ! grep -q '.\{81\}' <<<"$text" || fail "$page has lines over 80 columns"
  for option in --help --version --note --flat --freq --play --a4; do
    grep -q -- "$option" <<<"$text" || fail "$page does not tell $option"
  done
  # Every status the program ends with, under the exit statuses' heading.
  for status in 0 1 2 3 4; do
    sed -n "/^$exit_heading\$/,/^[^ ]/p" <<<"$text" | grep -qx " *$status .*" ||
      fail "$page does not list exit status $status"
  done
}

exit_heading="EXIT STATUS"
check "$dir/diapason.1" NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"
exit_heading="CODE DE RETOUR"
check "$dir/fr/diapason.1" NOM SYNOPSIS DESCRIPTION OPTIONS "CODE DE RETOUR" EXEMPLES "VOIR AUSSI"

# French sets a space before a colon and a semicolon (a roff font change
# next to one drops it without a word).
french=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$dir/fr/diapason.1" 2>/dev/null)
if glued=$(grep -n '[^[:space:]][:;]' <<<"$french"); then
  fail "$dir/fr/diapason.1 has a colon or semicolon without its space: $glued"
fi

[ "$failures" -eq 0 ] || exit 1
echo "both manual pages render without warnings"
