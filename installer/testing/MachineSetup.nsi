; The layout of the earlier, per-machine setup, for the installer's test: the program in Program
; Files, the Add/Remove Programs entry and the start at log-on under HKEY_LOCAL_MACHINE, and an
; uninstaller that takes them away again. Built by installer-e2e with
;   makensis -DOUT_FILE=<MachineSetup.exe> -DDRIVER=<N640Driver.exe> MachineSetup.nsi
Unicode true
Target amd64-unicode
RequestExecutionLevel admin
Name "Zentu N640 Gaming Mouse Driver"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\Zentu\N640"
SilentInstall silent
SilentUnInstall silent

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZentuN640"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "/oname=N640Driver.exe" "${DRIVER}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Zentu N640 Gaming Mouse Driver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKLM "${RUN_KEY}" "ZentuN640" '"$INSTDIR\N640Driver.exe"'
SectionEnd

Section "Uninstall"
  DeleteRegValue HKLM "${RUN_KEY}" "ZentuN640"
  Delete "$INSTDIR\N640Driver.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\Zentu"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
