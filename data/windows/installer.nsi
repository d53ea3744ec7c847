; SPDX-FileCopyrightText: 2026 The Diapason developers
; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer (NSIS 3, 64-bit Unicode stub, Modern UI 2), made by
; cmake/WindowsPackages.cmake, which defines VERSION, OUTFILE, ICON, LICENSE,
; WINDOW (diapason.exe) and, when the build makes one, CONSOLE (diapason.com).
; /S installs without a question; the uninstaller takes /S as well. Its pages
; speak French or English, as Windows' display language does (English for
; any other).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestSupportedOS all
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Diapason"
; The window's class (src/win32): how a running Diapason is found.
!define WINDOW_CLASS "DiapasonMainForm"
; How long a window asked to close may take: the end of a loop piece, then
; its fade-out.
!define CLOSE_WAIT_TENTHS 50

Name "Diapason"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Diapason"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Diapason"
VIAddVersionKey /LANG=0 "FileDescription" "Diapason installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "2026 The Diapason developers, GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The last page offers to start it ("Lancer Diapason"), as the user, not as
; the administrator the installer runs as.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION launchDiapason

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for a display language that is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

LangString closeFirst ${LANG_ENGLISH} "Diapason is running. Close it, then choose Retry."
LangString closeFirst ${LANG_FRENCH} "Diapason est ouvert. Fermez-le, puis choisissez Réessayer."
LangString notInstalled ${LANG_ENGLISH} "Diapason is still running: nothing was installed."
LangString notInstalled ${LANG_FRENCH} "Diapason est encore ouvert : rien n'a été installé."
LangString stillInUse ${LANG_ENGLISH} "Diapason is still running: nothing was removed."
LangString stillInUse ${LANG_FRENCH} "Diapason est encore ouvert : rien n'a été enlevé."

; A running Diapason holds its program file, which could then be neither
; replaced nor removed. What counts is its process, not its window: a window
; closed during the loop is gone before the loop's fade-out has ended, and
; diapason.com may play with no window at all. So a program is running while
; a process's image is one of $INSTDIR's, whatever it shows. The user is
; asked to close it; without a question (/S), each of its windows is closed
; as its close box would, and its process waited for. One that does not end
; in time leaves everything as it was: the silent run fails (status 2), the
; user is told.
Var runningPid
Var runningHandle
Var waited
Var ended

!macro RUNNING_PROGRAMS un
; $runningPid: a process running one of $INSTDIR's programs, 0 for none.
Function ${un}findRunning
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $runningPid 0
  ; Room for 4096 process ids; a machine with more is asked again, with more.
  StrCpy $5 16384
  ${Do}
    System::Alloc $5
    Pop $0
    System::Call 'kernel32::K32EnumProcesses(p r0, i r5, *i .r1) i .r2'
    ${If} $2 = 0
      StrCpy $1 0
    ${EndIf}
    ${If} $1 < $5
      ${Break}
    ${EndIf}
    System::Free $0
    IntOp $5 $5 * 2
  ${Loop}
  StrCpy $2 0
  ${While} $2 < $1
    IntPtrOp $3 $0 + $2
    System::Call '*$3(i .r3)'
    ; PROCESS_QUERY_LIMITED_INFORMATION
    System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r3) p .r4'
    ${If} $4 P<> 0
      System::Call 'kernel32::QueryFullProcessImageNameW(p r4, i 0, w .r5, *i ${NSIS_MAX_STRLEN}) i .s'
      System::Call 'kernel32::CloseHandle(p r4)'
      Pop $4
      ${If} $4 <> 0
        ${If} $5 == "$INSTDIR\diapason.exe"
        ${OrIf} $5 == "$INSTDIR\diapason.com"
          StrCpy $runningPid $3
          ${Break}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    IntOp $2 $2 + 4
  ${EndWhile}
  System::Free $0
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Asks $runningPid's windows to close. A window in the middle of a tone
; answers when the tone ends.
Function ${un}closeWindows
  Push $0
  Push $1
  StrCpy $0 0
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}" "" 0 $0
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
    ${If} $1 = $runningPid
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=100
    ${EndIf}
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd

; Waits up to a tenth of a second for $runningHandle's end: $ended is 1 once
; it has ended, $waited counts the tenths.
Function ${un}waitTenth
  Push $0
  StrCpy $ended 0
  System::Call 'kernel32::WaitForSingleObject(p $runningHandle, i 100) i .r0'
  ${If} $0 = 0
    StrCpy $ended 1
  ${Else}
    ${If} $0 <> 0x102
      ; No handle to wait on: a tenth all the same.
      Sleep 100
    ${EndIf}
    IntOp $waited $waited + 1
  ${EndIf}
  Pop $0
FunctionEnd

; Until no program of $INSTDIR runs: leaves "ok" on the stack, or "running"
; when one is still there (silent: it did not end in time; asked: the user
; cancelled).
Function ${un}closeRunning
  Push $0
  StrCpy $waited 0
  ${Do}
    Call ${un}findRunning
    ${If} $runningPid = 0
      Pop $0
      Push ok
      Return
    ${EndIf}
    ${If} ${Silent}
    ${AndIf} $waited >= ${CLOSE_WAIT_TENTHS}
      Pop $0
      Push running
      Return
    ${EndIf}
    ; SYNCHRONIZE
    System::Call 'kernel32::OpenProcess(i 0x100000, i 0, i $runningPid) p .s'
    Pop $runningHandle
    ${If} ${Silent}
      Call ${un}closeWindows
      Call ${un}waitTenth
    ${Else}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(closeFirst)" /SD IDCANCEL IDRETRY retry
      System::Call 'kernel32::CloseHandle(p $runningHandle)'
      Pop $0
      Push running
      Return
      retry:
      ; A window just closed may still be fading its loop out: its process
      ; is given the time a silent run gives it, while no window of the
      ; program is open again.
      StrCpy $waited 0
      ${Do}
        Call ${un}waitTenth
        ${If} $ended = 1
        ${OrIf} $waited >= ${CLOSE_WAIT_TENTHS}
          ${Break}
        ${EndIf}
        FindWindow $0 "${WINDOW_CLASS}"
      ${LoopUntil} $0 <> 0
      StrCpy $waited 0
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p $runningHandle)'
  ${Loop}
FunctionEnd
!macroend
!insertmacro RUNNING_PROGRAMS ""
!insertmacro RUNNING_PROGRAMS "un."

Function .onInit
  Call closeRunning
  Pop $0
  ${If} $0 != ok
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Function un.onInit
  Call un.closeRunning
  Pop $0
  ${If} $0 != ok
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; Right before the files are touched, as Diapason may have been started
; again since the run began (on the installer's pages, at the uninstaller's
; confirmation): either nothing runs and every program file there can be
; written, or nothing is touched and the run fails with MESSAGE.
!macro PROGRAMS_FREE un MESSAGE
Function ${un}programsFree
  Call ${un}closeRunning
  Pop $0
  ${If} $0 == ok
    ${ForEach} $1 0 1 + 1
      ${If} $1 = 0
        StrCpy $2 "$INSTDIR\diapason.exe"
      ${Else}
        StrCpy $2 "$INSTDIR\diapason.com"
      ${EndIf}
      ${If} ${FileExists} $2
        ClearErrors
        FileOpen $3 $2 a
        ${If} ${Errors}
          StrCpy $0 held
        ${Else}
          FileClose $3
        ${EndIf}
      ${EndIf}
    ${Next}
  ${EndIf}
  ${If} $0 != ok
    SetErrorLevel 2
    Abort "${MESSAGE}"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro PROGRAMS_FREE "" "$(notInstalled)"
!insertmacro PROGRAMS_FREE "un." "$(stillInUse)"

; A French page writes a decimal comma (« Espace requis : 1,9 Mo »), but
; NSIS writes the directory page's two sizes with a point, when the page
; opens (after its show function) and each time the folder changes, right
; before it calls .onVerifyInstDir: there each point between two digits
; becomes a comma. A folder NSIS refuses (not a full path) gets no call,
; and keeps its point while Next is disabled.
!define SPACE_REQUIRED_ID 1023
!define SPACE_AVAILABLE_ID 1024

Function decimalComma
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $1 1
  ${Do}
    StrCpy $2 $0 1 $1
    ${If} $2 == ""
      ${Break}
    ${EndIf}
    ${If} $2 == "."
      IntOp $3 $1 - 1
      StrCpy $3 $0 1 $3
      IntOp $4 $1 + 1
      StrCpy $4 $0 1 $4
      Push $3
      Call isDigit
      Pop $3
      Push $4
      Call isDigit
      Pop $4
      ${If} $3 = 1
      ${AndIf} $4 = 1
        StrCpy $2 $0 $1
        IntOp $3 $1 + 1
        StrCpy $3 $0 "" $3
        StrCpy $0 "$2,$3"
      ${EndIf}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; 1 for a character from 0 to 9, else 0: "1" to "9" are the only single
; characters whose number is not 0.
Function isDigit
  Exch $0
  Push $1
  IntOp $1 $0 + 0
  ${If} $0 == "0"
  ${OrIf} $1 <> 0
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

Function .onVerifyInstDir
  ${If} ${Silent}
  ${OrIf} $LANGUAGE != ${LANG_FRENCH}
    Return
  ${EndIf}
  Push $0
  Push $1
  Push $2
  Push $3
  FindWindow $0 "#32770" "" $HWNDPARENT
  ${ForEach} $1 ${SPACE_REQUIRED_ID} ${SPACE_AVAILABLE_ID} + 1
    GetDlgItem $2 $0 $1
    ${If} $2 P<> 0
      System::Call 'user32::GetWindowTextW(p r2, w .r3, i ${NSIS_MAX_STRLEN})'
      Push $3
      Call decimalComma
      Pop $3
      SendMessage $2 ${WM_SETTEXT} 0 "STR:$3"
    ${EndIf}
  ${Next}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function launchDiapason
  Exec '"$INSTDIR\diapason.exe"'
FunctionEnd

Section "Diapason"
  SetRegView 64
  SetShellVarContext all
  Call programsFree
  SetOutPath "$INSTDIR"
  File "/oname=diapason.exe" "${WINDOW}"
!ifdef CONSOLE
  File "/oname=diapason.com" "${CONSOLE}"
!endif
  File "/oname=COPYING.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Diapason.lnk" "$INSTDIR\diapason.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Diapason"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Diapason developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\diapason.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, what Settings -> Apps shows as its size.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Only what the installer put there: a directory the user chose that holds
; other files keeps them. The programs go first: while one is held (a
; console diapason.com still playing), nothing else is taken away, so that
; the shortcut and the entry remain to uninstall it again.
Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Call un.programsFree
  Delete "$INSTDIR\diapason.exe"
  Delete "$INSTDIR\diapason.com"
  ${If} ${FileExists} "$INSTDIR\diapason.exe"
  ${OrIf} ${FileExists} "$INSTDIR\diapason.com"
    SetErrorLevel 2
    Abort "$(stillInUse)"
  ${EndIf}
  Delete "$SMPROGRAMS\Diapason.lnk"
  Delete "$INSTDIR\COPYING.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
