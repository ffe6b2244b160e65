; Setup of the Zentu N640 Gaming Mouse Driver: installs the install tree for the user who runs it,
; without elevation, into that user's own program folder (%LOCALAPPDATA%\Programs\Zentu\N640), with
; a Start-menu shortcut, an optional start at log-on (/AUTOSTART=1 in a silent install) and an
; uninstaller registered in Add/Remove
; Programs, all under HKEY_CURRENT_USER. Everything the driver writes under its install folder (the
; firmware update's files) is then the user's own. The uninstaller removes every file the setup
; installed and the firmware update's downloads (FWUpdate\new_version), and leaves the user's
; data directory (%LOCALAPPDATA%\ZENTU\N640) alone.
;
; An earlier per-machine installation (Program Files, its Add/Remove Programs entry and start at
; log-on under HKEY_LOCAL_MACHINE) would stay beside this one, start at log-on and keep the
; program's single instance to itself: the setup asks to remove it first, with its own uninstaller
; run as administrator, and goes on once it is gone. Declined, or not gone within two minutes, the
; setup ends with exit code 5; a silent setup does not remove it by itself and ends with 5 at once.
;
; A running driver is asked to close, and the setup and the uninstaller wait for its process to
; end (not only its window), asking again every two seconds. One that does not end within 15 s
; (an elevated copy, which a normal program's WM_CLOSE cannot reach) makes an interactive run
; offer Retry, and a silent run (/S) end with exit code 4, having changed nothing.
;
; Built by the build (target n640_installer) with:
;   makensis -INPUTCHARSET UTF8 -DFILES_NSH=<files.nsh> -DOUT_FILE=<N640Setup.exe>
;            -DVERSION=<x.y.z> [-DICON=<program icon>] [-DPICTURES=<folder>] [-DSIGN=<sign script>]
;            N640Setup.nsi
; files.nsh (written by BuildSetup.cmake) names every file of the install tree. PICTURES holds the
; wizard's Header.bmp (150 x 57) and Side.bmp (164 x 314), rendered from assets/skins by the build. With SIGN the
; uninstaller and the setup are signed as they are written (the script takes the certificate from
; the environment); a failed signature fails the build.

!ifndef FILES_NSH
  !error "FILES_NSH must be defined"
!endif
!ifndef OUT_FILE
  !error "OUT_FILE must be defined"
!endif
!ifndef VERSION
  !error "VERSION must be defined"
!endif
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Zentu N640 Gaming Mouse Driver"
!define PUBLISHER "Zentu"
!define DRIVER_EXE "N640Driver.exe"
!define DRIVER_TITLE "Zentu N640 Gaming Mouse Driver"
!define UNINSTALL_EXE "Uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZentuN640"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "ZentuN640"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"
!include "${FILES_NSH}"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Zentu\N640"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails hide
ShowUninstDetails hide

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!ifdef PICTURES
  !define MUI_HEADERIMAGE
  !define MUI_HEADERIMAGE_RIGHT
  !define MUI_HEADERIMAGE_BITMAP "${PICTURES}/Header.bmp"
  !define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURES}/Side.bmp"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TITLE "$(WelcomeTitle)"
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "$(ComponentsHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(ComponentsSubheader)"
!define MUI_COMPONENTSPAGE_TEXT_TOP "$(ComponentsTop)"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_TEXT "$(DirectoryHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(DirectorySubheader)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DirectoryTop)"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(InstalledHeader)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(InstalledSubheader)"
!insertmacro MUI_PAGE_INSTFILES
; The finish page offers to start the driver (ticked); a silent install never shows the page, so it
; starts nothing.
!define MUI_FINISHPAGE_TITLE "$(FinishTitle)"
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${DRIVER_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "$(StartNow)"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(KeptData)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

; The wizard's own words, in place of the stock texts.
LangString WelcomeTitle ${LANG_ENGLISH} "Welcome to the ${PRODUCT}"
LangString WelcomeTitle ${LANG_SIMPCHINESE} "欢迎安装 Zentu N640 游戏鼠标驱动程序"
LangString WelcomeText ${LANG_ENGLISH} "This sets up the driver of your N640 gaming mouse for you alone, without administrator rights: the functions of its seven buttons, DPI levels and report rate, lighting, macros and five profiles.$\r$\n$\r$\nA driver that is running is closed for the installation. Your profiles and macros are kept.$\r$\n$\r$\nClick Next to continue."
LangString WelcomeText ${LANG_SIMPCHINESE} "本程序为您一人安装 N640 游戏鼠标的驱动程序，无需管理员权限：七个按键的功能、DPI 档位和回报率、灯光、宏以及五个配置文件。$\r$\n$\r$\n正在运行的驱动程序会在安装时关闭。您的配置文件和宏将被保留。$\r$\n$\r$\n单击“下一步”继续。"
LangString ComponentsHeader ${LANG_ENGLISH} "How the driver starts"
LangString ComponentsHeader ${LANG_SIMPCHINESE} "驱动程序如何启动"
LangString ComponentsSubheader ${LANG_ENGLISH} "The driver, and whether it starts when you log on."
LangString ComponentsSubheader ${LANG_SIMPCHINESE} "驱动程序，以及登录时是否启动它。"
LangString ComponentsTop ${LANG_ENGLISH} "The driver waits in the notification area while it runs, and performs the buttons' program functions (sounds, programs, files). Start it when you log on to have them at once."
LangString ComponentsTop ${LANG_SIMPCHINESE} "驱动程序运行时停留在通知区域，并执行按键的程序功能（声音、程序、文件）。登录时启动它，即可立刻使用这些功能。"
LangString DirectoryHeader ${LANG_ENGLISH} "Install folder"
LangString DirectoryHeader ${LANG_SIMPCHINESE} "安装文件夹"
LangString DirectorySubheader ${LANG_ENGLISH} "Where the driver's program files go."
LangString DirectorySubheader ${LANG_SIMPCHINESE} "驱动程序文件的安装位置。"
LangString DirectoryTop ${LANG_ENGLISH} "The driver is installed into the folder below, which belongs to you. Your profiles and macros are kept apart, in %LOCALAPPDATA%\ZENTU\N640."
LangString DirectoryTop ${LANG_SIMPCHINESE} "驱动程序将安装到下面属于您的文件夹中。您的配置文件和宏另行保存在 %LOCALAPPDATA%\ZENTU\N640 中。"
LangString InstalledHeader ${LANG_ENGLISH} "Installed"
LangString InstalledHeader ${LANG_SIMPCHINESE} "安装完成"
LangString InstalledSubheader ${LANG_ENGLISH} "The N640 driver is in place."
LangString InstalledSubheader ${LANG_SIMPCHINESE} "N640 驱动程序已就绪。"
LangString FinishTitle ${LANG_ENGLISH} "The N640 driver is installed"
LangString FinishTitle ${LANG_SIMPCHINESE} "N640 驱动程序已安装"
LangString FinishText ${LANG_ENGLISH} "Plug in the mouse, then start the driver here or from the Start menu. It waits in the notification area: double-click its icon to open the settings window."
LangString FinishText ${LANG_SIMPCHINESE} "请插入鼠标，然后在此处或从“开始”菜单启动驱动程序。它停留在通知区域：双击其图标即可打开设置窗口。"
LangString StartNow ${LANG_ENGLISH} "Start the driver now"
LangString StartNow ${LANG_SIMPCHINESE} "立即启动驱动程序"

LangString NameDriver ${LANG_ENGLISH} "N640 driver"
LangString NameDriver ${LANG_SIMPCHINESE} "N640 驱动程序"
LangString NameLogon ${LANG_ENGLISH} "Start the driver when I log on"
LangString NameLogon ${LANG_SIMPCHINESE} "登录时启动驱动程序"
LangString StillRunning ${LANG_ENGLISH} "The ${PRODUCT} is still running. Close it from its tray icon, then choose Retry."
LangString MachineInstall ${LANG_ENGLISH} "An earlier installation of the ${PRODUCT} for all users of this computer was found. It would start beside this one at log-on. Remove it now? (Windows asks for administrator rights.)"
LangString MachineInstall ${LANG_SIMPCHINESE} "发现了为本计算机所有用户安装的旧版 ${PRODUCT}。它会在登录时与本版本一同启动。现在删除它吗？（Windows 会请求管理员权限。）"
LangString MachineInstallStays ${LANG_ENGLISH} "The earlier installation for all users could not be removed. Remove it in Settings > Apps, then run this setup again."
LangString MachineInstallStays ${LANG_SIMPCHINESE} "无法删除为所有用户安装的旧版本。请在“设置 > 应用”中删除它，然后重新运行本安装程序。"
LangString KeptData ${LANG_ENGLISH} "Your profiles and macros in %LOCALAPPDATA%\ZENTU\N640 are kept."
LangString KeptData ${LANG_SIMPCHINESE} "您在 %LOCALAPPDATA%\ZENTU\N640 中的配置文件和宏将被保留。"
LangString StillRunning ${LANG_SIMPCHINESE} "${PRODUCT} 仍在运行。请从托盘图标退出它，然后选择“重试”。"

!define ERROR_MACHINE_INSTALL 5

; The earlier per-machine installation, when there is one: its uninstaller, run as administrator
; after the user agreed, and a wait until its entry is gone.
Function RemoveMachineInstall
  Push $0
  Push $1
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ${If} $0 == ""
  ${AndIf} $1 == ""
    Goto done
  ${EndIf}
  ${If} ${Silent}
    SetErrorLevel ${ERROR_MACHINE_INSTALL}
    Quit
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONQUESTION "$(MachineInstall)" IDYES remove
  SetErrorLevel ${ERROR_MACHINE_INSTALL}
  Quit
  remove:
  ${IfNot} ${FileExists} "$0\${UNINSTALL_EXE}"
    MessageBox MB_OK|MB_ICONSTOP "$(MachineInstallStays)"
    SetErrorLevel ${ERROR_MACHINE_INSTALL}
    Quit
  ${EndIf}
  ExecShell "runas" "$0\${UNINSTALL_EXE}" "/S"
  ; The uninstaller runs from a copy of itself and returns at once: its entry going is the sign.
  StrCpy $1 0
  wait:
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "UninstallString"
    StrCmp $0 "" done
    Sleep 500
    IntOp $1 $1 + 1
    IntCmp $1 240 0 wait
  MessageBox MB_OK|MB_ICONSTOP "$(MachineInstallStays)"
  SetErrorLevel ${ERROR_MACHINE_INSTALL}
  Quit
  done:
  Pop $1
  Pop $0
FunctionEnd

!define DRIVER_MUTEX "N640Driver.exe"
!define ERROR_DRIVER_RUNS 4
!define SYNCHRONIZE 0x00100000
!define ERROR_ACCESS_DENIED 5

; Asks a running driver to close (its single-instance window ends the program on WM_CLOSE) and
; waits for its process to end: the driver holds its single-instance mutex for its whole run, so
; the mutex is gone exactly when the process is. The request is repeated every two seconds (a
; window that was busy, or not yet made); after 15 s an interactive run offers Retry and a silent
; one fails with ERROR_DRIVER_RUNS.
!macro CLOSE_DRIVER prefix
Function ${prefix}CloseDriver
  Push $0
  Push $1
  Push $2
  Push $3
  retry:
  StrCpy $1 0
  loop:
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${DRIVER_MUTEX}") p .r2 ?e'
    Pop $3
    ${If} $2 == 0
    ${AndIf} $3 != ${ERROR_ACCESS_DENIED}
      Goto gone
    ${EndIf}
    ${If} $2 != 0
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    IntOp $3 $1 % 10
    ${If} $3 == 0
      FindWindow $0 "" "${DRIVER_TITLE}"
      ${If} $0 != 0
        SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
      ${EndIf}
    ${EndIf}
    Sleep 200
    IntOp $1 $1 + 1
    ${If} $1 < 75
      Goto loop
    ${EndIf}
  ${If} ${Silent}
    SetErrorLevel ${ERROR_DRIVER_RUNS}
    Quit
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" IDRETRY retry
  SetErrorLevel ${ERROR_DRIVER_RUNS}
  Quit
  gone:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro CLOSE_DRIVER ""
!insertmacro CLOSE_DRIVER "un."

Section "!$(NameDriver)" SecMain
  SectionIn RO
  Call RemoveMachineInstall
  Call CloseDriver
  ; The start at log-on is what this run chose: a run with it unticked takes an earlier one away
  ; (the section below writes it again when ticked).
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  !insertmacro N640_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALL_EXE}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${DRIVER_EXE}" "" "$INSTDIR\${DRIVER_EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${DRIVER_EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALL_EXE}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALL_EXE}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${N640_SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "$(NameLogon)" SecLogon
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${DRIVER_EXE}"'
SectionEnd

; After the sections, so that it can name them. /AUTOSTART=1 ticks the start at log-on (the only
; way to choose it in a silent install); /AUTOSTART=0 or no option leaves it off.
Function .onInit
  SetShellVarContext current
  SetRegView 64
  Push $0
  Push $1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART=" $1
  ${IfNot} ${Errors}
  ${AndIf} $1 == "1"
    SectionGetFlags ${SecLogon} $0
    IntOp $0 $0 | ${SF_SELECTED}
    SectionSetFlags ${SecLogon} $0
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Function un.onInit
  SetShellVarContext current
  SetRegView 64
FunctionEnd

Section "Uninstall"
  Call un.CloseDriver
  Delete "${SHORTCUT}"
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ; What the firmware update check downloaded (the description, the image and their staging and
  ; record files): by name pattern, without descending into anything.
  Delete "$INSTDIR\FWUpdate\new_version\*.*"
  RMDir "$INSTDIR\FWUpdate\new_version"
  !insertmacro N640_UNINSTALL_FILES
  Delete "$INSTDIR\${UNINSTALL_EXE}"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs\Zentu"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
