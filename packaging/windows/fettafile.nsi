; Fettafile's installer for Windows, built by scripts/package with makensis:
;
;   makensis -DVERSION=1.00 -DAUTHOR="..." -DPROGRAM=fettafile.exe
;            -DICON=fettafile.ico -DLICENSE=LICENSE -DOUTFILE=setup.exe fettafile.nsi
;
; Installs for the current user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Fettafile with its entries under HKCU; run as
; administrator, for all users, into Program Files with its entries under
; HKLM. /CURRENTUSER or /ALLUSERS on the command line choose explicitly
; (/ALLUSERS needs administrator rights). /S installs silently.
;
; It adds a Start-menu entry, registers the part files (.000, shown with the
; part icon, the executable's second icon) so that Explorer offers Fettafile
; to open them, and an uninstaller that removes every file and registry
; entry the installer made: the .000 type's own default is left to whoever
; set it, unless it was the installer.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

!define APP "Fettafile"
!define PROGID "Fettafile.Parte"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Fettafile"
!define CLASSES "Software\Classes"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1040 "ProductName" "${APP}"
VIAddVersionKey /LANG=1040 "CompanyName" "${AUTHOR}"
VIAddVersionKey /LANG=1040 "FileDescription" "Installazione di ${APP} ${VERSION}"
VIAddVersionKey /LANG=1040 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "LegalCopyright" "GNU General Public License, versione 3 o successiva"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\fettafile.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"

; 1 when installing (or uninstalling) for all users.
Var AllUsers
; 1 when the installer made itself the .000 type's default.
Var OwnsExtension
; 1 when the installer made the folder of the user's programs.
Var MadeProgramsFolder

!macro UseContext
    ${If} $AllUsers == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
!macroend

; Writes to HKLM for all users, HKCU for one.
!macro WriteKey KEY NAME VALUE
    ${If} $AllUsers == 1
        WriteRegStr HKLM "${KEY}" "${NAME}" `${VALUE}`
    ${Else}
        WriteRegStr HKCU "${KEY}" "${NAME}" `${VALUE}`
    ${EndIf}
!macroend

!macro DeleteKey KEY
    ${If} $AllUsers == 1
        DeleteRegKey HKLM "${KEY}"
    ${Else}
        DeleteRegKey HKCU "${KEY}"
    ${EndIf}
!macroend

Function .onInit
    SetRegView 64
    ${GetParameters} $R0
    UserInfo::GetAccountType
    Pop $R1
    StrCpy $AllUsers 0
    ${If} $R1 == "Admin"
        StrCpy $AllUsers 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/CURRENTUSER" $R2
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R2
    ${IfNot} ${Errors}
        ${If} $R1 != "Admin"
            MessageBox MB_ICONSTOP "Per installare ${APP} per tutti gli utenti servono i diritti di amministratore." /SD IDOK
            Abort
        ${EndIf}
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
        StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
    ${EndIf}
    ; An INSTDIR given with /D= wins.
    ${GetOptions} $R0 "/D=" $R2
FunctionEnd

Section "Fettafile"
    !insertmacro UseContext
    ; The folder of one user's programs may not be there yet; the
    ; uninstaller takes it away again only when the installer made it.
    StrCpy $MadeProgramsFolder 0
    ${If} $AllUsers == 0
    ${AndIfNot} ${FileExists} "$LOCALAPPDATA\Programs\*.*"
        StrCpy $MadeProgramsFolder 1
    ${EndIf}
    SetOutPath "$INSTDIR"
    File "/oname=fettafile.exe" "${PROGRAM}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\fettafile.exe" "" "$INSTDIR\fettafile.exe" 0 \
        SW_SHOWNORMAL "" "Suddivide e riassembla qualunque tipo di file"

    ; The part files: a type of their own with the part icon, opened by
    ; Fettafile, and offered for .000 in Explorer's "Open with".
    !insertmacro WriteKey "${CLASSES}\${PROGID}" "" "Parte di un file suddiviso"
    !insertmacro WriteKey "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\fettafile.exe,1"
    !insertmacro WriteKey "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\fettafile.exe" "%1"'
    !insertmacro WriteKey "${CLASSES}\.000\OpenWithProgids" "${PROGID}" ""
    !insertmacro WriteKey "${CLASSES}\Applications\fettafile.exe\shell\open\command" "" '"$INSTDIR\fettafile.exe" "%1"'
    !insertmacro WriteKey "${CLASSES}\Applications\fettafile.exe\SupportedTypes" ".000" ""
    !insertmacro WriteKey "${CLASSES}\Applications\fettafile.exe" "FriendlyAppName" "${APP}"
    ; The type's default, and so its icon, only when nothing else has it.
    StrCpy $OwnsExtension 0
    ${If} $AllUsers == 1
        ReadRegStr $R0 HKLM "${CLASSES}\.000" ""
    ${Else}
        ReadRegStr $R0 HKCU "${CLASSES}\.000" ""
    ${EndIf}
    ${If} $R0 == ""
    ${OrIf} $R0 == "${PROGID}"
        !insertmacro WriteKey "${CLASSES}\.000" "" "${PROGID}"
        StrCpy $OwnsExtension 1
    ${EndIf}

    ; Settings > Apps lists it, with its uninstaller.
    !insertmacro WriteKey "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    !insertmacro WriteKey "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    !insertmacro WriteKey "${UNINSTALL_KEY}" "Publisher" "${AUTHOR}"
    !insertmacro WriteKey "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\fettafile.exe,0"
    !insertmacro WriteKey "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    !insertmacro WriteKey "${UNINSTALL_KEY}" "OwnsExtension" "$OwnsExtension"
    !insertmacro WriteKey "${UNINSTALL_KEY}" "MadeProgramsFolder" "$MadeProgramsFolder"
    ${If} $AllUsers == 1
        !insertmacro WriteKey "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /ALLUSERS'
        !insertmacro WriteKey "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /ALLUSERS /S'
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${Else}
        !insertmacro WriteKey "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /CURRENTUSER'
        !insertmacro WriteKey "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /CURRENTUSER /S'
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${EndIf}

    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Function un.onInit
    SetRegView 64
    ${GetParameters} $R0
    ; Without an option, the installation this uninstaller sits in decides.
    StrCpy $AllUsers 0
    ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R1 == $INSTDIR
        StrCpy $AllUsers 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R2
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/CURRENTUSER" $R2
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
    ${EndIf}
FunctionEnd

Section "Uninstall"
    !insertmacro UseContext
    Delete "$SMPROGRAMS\${APP}.lnk"
    Delete "$INSTDIR\fettafile.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ${If} $AllUsers == 0
        ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
        ${If} $R0 == 1
            RMDir "$LOCALAPPDATA\Programs"
        ${EndIf}
    ${EndIf}

    ${If} $AllUsers == 1
        ReadRegStr $OwnsExtension HKLM "${UNINSTALL_KEY}" "OwnsExtension"
        ReadRegStr $R0 HKLM "${CLASSES}\.000" ""
        DeleteRegValue HKLM "${CLASSES}\.000\OpenWithProgids" "${PROGID}"
        DeleteRegKey /ifempty HKLM "${CLASSES}\.000\OpenWithProgids"
        ${If} $OwnsExtension == 1
        ${AndIf} $R0 == "${PROGID}"
            DeleteRegValue HKLM "${CLASSES}\.000" ""
        ${EndIf}
        DeleteRegKey /ifempty HKLM "${CLASSES}\.000"
    ${Else}
        ReadRegStr $OwnsExtension HKCU "${UNINSTALL_KEY}" "OwnsExtension"
        ReadRegStr $R0 HKCU "${CLASSES}\.000" ""
        DeleteRegValue HKCU "${CLASSES}\.000\OpenWithProgids" "${PROGID}"
        DeleteRegKey /ifempty HKCU "${CLASSES}\.000\OpenWithProgids"
        ${If} $OwnsExtension == 1
        ${AndIf} $R0 == "${PROGID}"
            DeleteRegValue HKCU "${CLASSES}\.000" ""
        ${EndIf}
        DeleteRegKey /ifempty HKCU "${CLASSES}\.000"
    ${EndIf}
    !insertmacro DeleteKey "${CLASSES}\${PROGID}"
    !insertmacro DeleteKey "${CLASSES}\Applications\fettafile.exe"
    !insertmacro DeleteKey "${UNINSTALL_KEY}"

    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
    ; This uninstaller runs from a copy of itself in a temporary folder,
    ; which the system removes at its next start; the folder goes with it.
    RMDir /REBOOTOK "$EXEDIR"
SectionEnd
