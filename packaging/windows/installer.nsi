; The Windows installer: tiku-setup-<version>.exe, made by scripts/windows.sh
; with Debian's makensis from the Windows folder, in Chinese, for the whole PC.
;
;   C:\Program Files\tiku\        the programs, their DLLs, sounds, licences,
;                                 template\ (the demo bank and config.ini as
;                                 first installed); written by administrators only
;   C:\ProgramData\tiku\          data\tk.db, data\ of the notes, backups and
;                                 mistake book, config.ini: every user may
;                                 change them (BUILTIN\Users: modify)
;   ...\tiku\datafolder.ini       names the data folder (lib/core/settings/datafolder.h)
;
; The first installation makes the bank from the demo bank and config.ini
; with 30 questions; an upgrade or reinstall never touches an existing bank
; or config.ini, and makes a missing one again. The uninstaller keeps the
; data folder unless its second part is chosen (or /PURGE is given with /S).
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0 -DVERSION4=1.0.0.0 -DDIST=<folder>
;            -DICON=<examrun.ico> -DCONFIG=<config.ini> -DOUTFILE=<setup.exe>
;            -DCOMPANY=<name> -DCOPYRIGHT=<text> installer.nsi

Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS Win10
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "通用选择题练习"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tiku"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} 安装"
UninstallCaption "${PRODUCT} ${VERSION} 卸载"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\tiku"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "安装 ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "本程序将在这台电脑上安装学生练习用的 ${PRODUCT} 和教师出题用的 通用练习题库，供这台电脑的所有用户使用。$\r$\n$\r$\n程序装在“Program Files”下；题库、成绩和设置放在所有用户都能写入的共享文件夹 $APPDATA\tiku 中。升级或重新安装时，已有的题库和设置保持不变。$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} 已经安装。开始菜单中有“${PRODUCT}”（学生练习）和“通用练习题库”（教师出题）。$\r$\n$\r$\n题库和设置：$APPDATA\tiku"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "程序总是删除。题库（所有科目、题目和成绩）和设置只有勾选时才删除。"
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

Var DataDir

Function .onInit
    SetShellVarContext all
    StrCpy $DataDir "$APPDATA\tiku"
FunctionEnd

Section "程序" SecPrograms
    SectionIn RO
    SetOutPath "$INSTDIR"
    ; Everything of the folder but its bank: that lives in the data folder.
    File /r /x data /x datafolder.ini "${DIST}/*"
    SetOutPath "$INSTDIR\template"
    File "/oname=demo.db" "${DIST}/data/tk.db"
    File "/oname=config.ini" "${CONFIG}"

    ; The data folder, writable by every user of the PC (Users: modify, for
    ; everything in it now and later), as the Debian package's /var/lib/tiku.
    CreateDirectory "$DataDir\data"
    ${IfNot} ${FileExists} "$DataDir\data\tk.db"
        CopyFiles /SILENT "$INSTDIR\template\demo.db" "$DataDir\data\tk.db"
        DetailPrint "题库：$DataDir\data\tk.db（示例科目 计算机基础）"
    ${Else}
        DetailPrint "题库保持不变：$DataDir\data\tk.db"
    ${EndIf}
    ${IfNot} ${FileExists} "$DataDir\config.ini"
        CopyFiles /SILENT "$INSTDIR\template\config.ini" "$DataDir\config.ini"
    ${Else}
        DetailPrint "设置保持不变：$DataDir\config.ini"
    ${EndIf}
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$DataDir" /grant *S-1-5-32-545:(OI)(CI)M'
    Pop $0
    ${If} $0 != 0
        DetailPrint "icacls：$0"
    ${EndIf}

    ; Where the programs find their data (UTF-16 with its byte-order mark).
    SetOutPath "$INSTDIR"
    FileOpen $0 "$INSTDIR\datafolder.ini" w
    FileWriteWord $0 0xFEFF
    FileWriteUTF16LE $0 "; 题库和设置所在的文件夹，由安装程序写入$\r$\n[data]$\r$\nfolder=$DataDir$\r$\n"
    FileClose $0

    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\examrun.exe" "" "$INSTDIR\examrun.exe" 0 \
        SW_SHOWNORMAL "" "学生练习：从题库中随机抽题，限时练习选择题"
    CreateShortCut "$SMPROGRAMS\通用练习题库.lnk" "$INSTDIR\itemforge.exe" "" "$INSTDIR\itemforge.exe" 0 \
        SW_SHOWNORMAL "" "教师出题：建立科目，录入、修改、导入和导出题目，查看成绩"

    WriteUninstaller "$INSTDIR\uninstall.exe"
    SetRegView 64
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\examrun.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; ---------------------------------------------------------------- uninstall

Section "un.程序" SecUnPrograms
    SectionIn RO
    ; What the installer put there, by name: never the whole folder, which
    ; could have been chosen as one holding other files.
    Delete "$INSTDIR\examrun.exe"
    Delete "$INSTDIR\itemforge.exe"
    Delete "$INSTDIR\mkbank.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\qt.conf"
    Delete "$INSTDIR\datafolder.ini"
    RMDir /r "$INSTDIR\plugins"
    RMDir /r "$INSTDIR\translations"
    RMDir /r "$INSTDIR\wav"
    RMDir /r "$INSTDIR\licenses"
    RMDir /r "$INSTDIR\template"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\通用练习题库.lnk"
    SetRegView 64
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.题库和设置" SecData
    RMDir /r "$DataDir"
    DetailPrint "已删除 $DataDir"
SectionEnd

Section "-un.kept"
    ${If} ${FileExists} "$DataDir\*.*"
        DetailPrint "题库和设置保留在 $DataDir，重新安装时继续使用"
    ${EndIf}
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecUnPrograms} "$INSTDIR 中的程序、开始菜单中的两项和“应用”中的登记。"
    !insertmacro MUI_DESCRIPTION_TEXT ${SecData} "$DataDir 中的题库 tk.db（所有科目、题目和成绩）、备份、错题本和 config.ini。不勾选时保留，重新安装时继续使用。"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
    SetShellVarContext all
    StrCpy $DataDir "$APPDATA\tiku"
    ; /PURGE with /S: the data folder too (as apt purge).
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PURGE" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecData}
    ${EndIf}
FunctionEnd
