#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
# What the Windows programs are made of, read from their headers: 64-bit,
# relocatable to a random base anywhere in the address space, data never
# executed, the stack protector linked in, and imports from Windows' own
# DLLs only (the C++ runtime and winpthreads linked in, not beside them).
#
#   binary_test.sh OBJDUMP NM PROGRAM...
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: binary_test.sh OBJDUMP NM PROGRAM..." >&2; exit 2; }
objdump=$1
nm=$2
shift 2
# Every Windows has these; any other DLL would have to ship with the program.
system_dlls="ADVAPI32.dll COMCTL32.dll COMDLG32.dll GDI32.dll KERNEL32.dll msvcrt.dll ole32.dll
  OLEACC.dll OLEAUT32.dll SHELL32.dll USER32.dll UxTheme.dll WINMM.dll"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for program in "$@"; do
  name=$(basename "$program")
  headers=$("$objdump" -p "$program")
  grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "$name is not a 64-bit (PE32+) program"
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$headers" || fail "$name lacks $flag"
  done
  # A random base needs the relocations to move to it.
  sections=$("$objdump" -h "$program")
  grep -qw '\.reloc' <<<"$sections" || fail "$name has no relocations (.reloc)"
  symbols=$("$nm" "$program")
  grep -Eq ' T __stack_chk_fail$' <<<"$symbols" || fail "$name has no stack protector linked in"
  while read -r dll; do
    known=0
    for system in $system_dlls; do
      [ "${system,,}" = "${dll,,}" ] && known=1
    done
    [ $known -eq 1 ] || fail "$name imports $dll, which Windows does not have"
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  size=$(stat -c %s "$program")
  echo "$name: $size bytes, imports: $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '\n' ' ')"
done

[ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
