# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

include(CheckPIESupported)
check_pie_supported()

function(diapason_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
  # Every target of ours comes through here, so each is hardened as well.
  diapason_hardening(${target})
endfunction()

# Position-independent code (and -pie on executables), full RELRO, stack
# protector, no executable stack; _FORTIFY_SOURCE only where the optimiser
# runs, since it needs it. tests/binary checks the result on the executable.
# A Windows executable (PE) has no RELRO or ELF stack note: there the
# linker asks for the same through the header's flags instead: relocatable
# to a random base (64-bit addresses, so the whole address space), data
# never executed. The stack protector's guard lives in libssp there, so the
# flag goes to the link as well.
function(diapason_hardening target)
  target_compile_options(${target} PRIVATE -fstack-protector-strong
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  if(WIN32)
    target_link_options(${target} PRIVATE -fstack-protector-strong
      -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  else()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
  endif()
endfunction()
