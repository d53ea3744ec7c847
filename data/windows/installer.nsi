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
LangString stillInUse ${LANG_ENGLISH} "Diapason is still running: nothing was removed."
LangString stillInUse ${LANG_FRENCH} "Diapason est encore ouvert : rien n'a été enlevé."

; A running Diapason holds its program file, which could then be neither
; replaced nor removed: the user is asked to close it; without a question
; (/S), it is closed as its close box would, its loop fading out.
!macro CLOSE_RUNNING un
Function ${un}closeRunning
  StrCpy $1 0
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 = 0
      Return
    ${EndIf}
    ${If} ${Silent}
      ${If} $1 >= ${CLOSE_WAIT_TENTHS}
        SetErrorLevel 2
        Quit
      ${EndIf}
      ; A window in the middle of a tone answers when the tone ends.
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=100
      Sleep 100
      IntOp $1 $1 + 1
    ${Else}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(closeFirst)" /SD IDCANCEL IDRETRY retry
      Quit
      retry:
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

Function .onInit
  Call closeRunning
FunctionEnd

Function un.onInit
  Call un.closeRunning
FunctionEnd

Function launchDiapason
  Exec '"$INSTDIR\diapason.exe"'
FunctionEnd

Section "Diapason"
  SetRegView 64
  SetShellVarContext all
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
