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
}

check "$dir/diapason.1" NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"
check "$dir/fr/diapason.1" NOM SYNOPSIS DESCRIPTION OPTIONS "CODE DE RETOUR" EXEMPLES "VOIR AUSSI"

[ "$failures" -eq 0 ] || exit 1
echo "both manual pages render without warnings"
