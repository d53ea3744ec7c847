#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the executable's ELF and fails, naming each one, unless it is
# position-independent, has full RELRO, a stack protector, no executable stack
# and, in an optimised build, _FORTIFY_SOURCE.
#
# usage: check_hardening.sh EXECUTABLE COMPILE_COMMANDS SOURCE_DIR optimised|debug
set -uo pipefail

exe=$1 commands=$2 sources=$3 build=$4
missing=0
fail() {
  echo "missing: $*"
  missing=$((missing + 1))
}

header=$(readelf -hW "$exe") || exit 1
dynamic=$(readelf -dW "$exe")
segments=$(readelf -lW "$exe")
symbols=$(readelf --dyn-syms -W "$exe")

grep -Eq 'Type: +DYN' <<<"$header" || fail "position-independent executable (ELF type DYN)"
grep -Eq '\(FLAGS_1\).* PIE( |$)' <<<"$dynamic" || fail "DF_1_PIE in FLAGS_1"
grep -q 'GNU_RELRO' <<<"$segments" || fail "GNU_RELRO segment"
grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW( |$)' <<<"$dynamic" ||
  fail "BIND_NOW (the RELRO is only partial without it)"
grep -Eq ' __stack_chk_fail(@|$)' <<<"$symbols" || fail "stack protector (__stack_chk_fail)"

# The flags column of GNU_STACK: RW, or RWE for an executable stack.
stack=$(awk '$1 == "GNU_STACK" { f = ""; for (i = 7; i < NF; i++) f = f $i; print f }' <<<"$segments")
if [ -z "$stack" ]; then
  fail "GNU_STACK segment (without it the stack may be executable)"
elif [[ $stack == *E* ]]; then
  fail "non-executable stack (GNU_STACK is $stack)"
fi

if [ "$build" = optimised ] && ! grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols"; then
  # The compiler emits a checked call (__memcpy_chk...) only where it knows the
  # size of the destination, and no call of ours is of that kind: then the
  # ELF cannot show it, and what shows it is that every one of our sources was
  # compiled with it, optimised.
  unfortified=$(/usr/bin/python3 - "$commands" "$sources" <<'PY'
import json, os, sys
commands, sources = sys.argv[1], os.path.join(sys.argv[2], "")
for entry in json.load(open(commands)):
    if not entry["file"].startswith(sources):
        continue
    args = entry.get("command", " ".join(entry.get("arguments", []))).split()
    fortified = "-D_FORTIFY_SOURCE=2" in args and "-U_FORTIFY_SOURCE" in args
    optimised = any(a in ("-O1", "-O2", "-O3", "-Os") for a in args)
    if not (fortified and optimised):
        print(entry["file"])
PY
  )
  [ -z "$unfortified" ] || fail "_FORTIFY_SOURCE=2 with optimisation for: $(tr "\n" " " <<<"$unfortified")"
fi

if [ "$missing" -gt 0 ]; then
  echo "$exe: $missing hardening properties missing"
  exit 1
fi
echo "$exe: PIE, full RELRO, stack protector, non-executable stack$([ "$build" = optimised ] && echo ", _FORTIFY_SOURCE")"
