; Fettafile's installer for Windows, built by scripts/package with makensis:
;
;   makensis -DVERSION=1.00 -DAUTHOR="..." -DPROGRAM=fettafile.exe
;            -DCLI=fettafile-cli.exe -DICON=fettafile.ico -DLICENSE=LICENSE
;            -DOUTFILE=setup.exe fettafile.nsi
;
; A page of its own asks whether to install only for the current user,
; without administrator rights, into %LOCALAPPDATA%\Programs\Fettafile with
; its entries under HKCU, or for all users, into Program Files with its
; entries under HKLM; for all users, an installer without administrator
; rights starts itself again asking Windows for them. The page offers all
; users first when the installer already has the rights. /CURRENTUSER or
; /ALLUSERS on the command line choose and skip the page; /S installs
; silently (silent, /ALLUSERS needs the rights already). The command-line
; program fettafile-cli.exe goes beside fettafile.exe; the system's PATH is
; left alone.
;
; It adds a Start-menu entry, registers the part files (.000, shown with the
; part icon, the executable's second icon) so that Explorer offers Fettafile
; to open them, puts "Suddividi con Fettafile" on Explorer's menu of any file
; and "Unisci con Fettafile" on that of a part, adds Fettafile to "Invia a",
; and an uninstaller that removes every file and registry entry the
; installer made: the .000 type's own default is left to whoever set it,
; unless it was the installer, and a key the installer found is kept. The
; uninstaller finds the mode from where it sits, or from /CURRENTUSER or
; /ALLUSERS.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"
!include "nsDialogs.nsh"

!define APP "Fettafile"
!define PROGID "Fettafile.Parte"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Fettafile"
!define CLASSES "Software\Classes"
; The verbs of Explorer's menu: one on every file, one on the parts. The
; parts' verb sits under SystemFileAssociations, which Explorer reads for
; the extension whatever type owns it, so that a .000 type of another
; program is never touched.
!define SPLIT_VERB "${CLASSES}\*\shell\Fettafile.Suddividi"
!define JOIN_VERB "${CLASSES}\SystemFileAssociations\.000\shell\Fettafile.Unisci"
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

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
; The uninstaller's own words, while it works and at its end (the status
; line's default, shared with the installer, is "Installazione completata").
!define MUI_PAGE_HEADER_TEXT "Disinstallazione…"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Disinstallazione completata"
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"
CompletedText "$DoneText"
UninstallSubCaption 2 ": Disinstallazione completata"

; 1 when installing (or uninstalling) for all users.
Var AllUsers
; 1 when the installer made itself the .000 type's default.
Var OwnsExtension
; 1 when the installer made the folder of the user's programs.
Var MadeProgramsFolder
; 1 when this process has administrator rights.
Var IsAdmin
; 1 when /CURRENTUSER or /ALLUSERS chose the mode.
Var ModeGiven
; 1 in the installer started again with administrator rights (/ELEVATED).
Var Elevated
; The default folders of the two modes.
Var UserFolder
Var AllUsersFolder
; The status line's text at the end.
Var DoneText
; The mode page's two choices.
Var OnlyMe
Var ForAll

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

; Deletes KEY only when it holds neither a value nor a key: one the
; installer made for its own entries goes, one that holds another
; program's stays.
!macro DeleteEmptyKey KEY
    ${If} $AllUsers == 1
        DeleteRegKey /ifempty HKLM "${KEY}"
    ${Else}
        DeleteRegKey /ifempty HKCU "${KEY}"
    ${EndIf}
!macroend

; A verb of Explorer's menu: its text, its icon, shown only when one file is
; selected (the window opens one file), and its command.
!macro WriteVerb KEY TEXT ICON
    !insertmacro WriteKey "${KEY}" "" "${TEXT}"
    !insertmacro WriteKey "${KEY}" "Icon" "$INSTDIR\fettafile.exe,${ICON}"
    !insertmacro WriteKey "${KEY}" "MultiSelectModel" "Single"
    !insertmacro WriteKey "${KEY}\command" "" '"$INSTDIR\fettafile.exe" "%1"'
!macroend

Function .onInit
    SetRegView 64
    StrCpy $DoneText "Installazione completata"
    ; $INSTDIR is InstallDir, the first of these, unless /D= gave another
    ; folder.
    StrCpy $UserFolder "$LOCALAPPDATA\Programs\${APP}"
    StrCpy $AllUsersFolder "$PROGRAMFILES64\${APP}"
    ${GetParameters} $R0
    UserInfo::GetAccountType
    Pop $R1
    StrCpy $IsAdmin 0
    ${If} $R1 == "Admin"
        StrCpy $IsAdmin 1
    ${EndIf}
    StrCpy $AllUsers $IsAdmin
    StrCpy $ModeGiven 0
    ClearErrors
    ${GetOptions} $R0 "/ELEVATED" $R2
    StrCpy $Elevated 0
    ${IfNot} ${Errors}
        StrCpy $Elevated 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/CURRENTUSER" $R2
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
        StrCpy $ModeGiven 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R2
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
        StrCpy $ModeGiven 1
        ${If} $IsAdmin == 0
            ${If} ${Silent}
            ${OrIf} $Elevated == 1
                MessageBox MB_ICONSTOP "Per installare ${APP} per tutti gli utenti servono i diritti di amministratore." /SD IDOK
                Abort
            ${EndIf}
            Call Elevate
            ; Refused: the page lets the user choose.
            StrCpy $AllUsers 0
            StrCpy $ModeGiven 0
        ${EndIf}
    ${EndIf}
    Call DefaultFolder
FunctionEnd

; Starts this installer again for all users, Windows asking for the
; administrator's rights, and ends this one; stays when they are refused.
Function Elevate
    StrCpy $R3 "/ALLUSERS /ELEVATED"
    ${If} $INSTDIR != $UserFolder
    ${AndIf} $INSTDIR != $AllUsersFolder
        StrCpy $R3 "$R3 /D=$INSTDIR"
    ${EndIf}
    ClearErrors
    ExecShell "runas" "$EXEPATH" $R3
    ${If} ${Errors}
        MessageBox MB_ICONEXCLAMATION "Senza i diritti di amministratore ${APP} si può installare solo per te."
        Return
    ${EndIf}
    Quit
FunctionEnd

; The mode's own folder, unless the user named another (with /D= or on the
; folder page, before coming back to the mode page).
Function DefaultFolder
    ${If} $INSTDIR != $UserFolder
    ${AndIf} $INSTDIR != $AllUsersFolder
        Return
    ${EndIf}
    ${If} $AllUsers == 1
        StrCpy $INSTDIR $AllUsersFolder
    ${Else}
        StrCpy $INSTDIR $UserFolder
    ${EndIf}
FunctionEnd

; The installer started again with the rights goes on from the mode's folder.
Function SkipWhenElevated
    ${If} $Elevated == 1
        Abort
    ${EndIf}
FunctionEnd

; Windows' shield on "Avanti" when going on needs the administrator's rights.
Function ShowShield
    GetDlgItem $R4 $HWNDPARENT 1
    ${NSD_GetState} $ForAll $R5
    ${If} $R5 == ${BST_CHECKED}
    ${AndIf} $IsAdmin == 0
        SendMessage $R4 ${BCM_SETSHIELD} 0 1
    ${Else}
        SendMessage $R4 ${BCM_SETSHIELD} 0 0
    ${EndIf}
FunctionEnd

; A click on either choice: nsDialogs hands the control on the stack.
Function ModeClicked
    Pop $R6
    Call ShowShield
FunctionEnd

Function ModePage
    ${If} $ModeGiven == 1
    ${OrIf} $Elevated == 1
        Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "Utenti" "Scegli per chi installare ${APP}."
    nsDialogs::Create 1018
    Pop $R4
    ${If} $R4 == error
        Abort
    ${EndIf}
    ${NSD_CreateLabel} 0 0 100% 20u "Per chi vuoi installare ${APP}?"
    Pop $R4
    ${NSD_CreateRadioButton} 10u 26u 100% 12u "Solo per me"
    Pop $OnlyMe
    ${NSD_CreateLabel} 24u 40u -24u 20u "Nella cartella dei tuoi programmi, senza diritti di amministratore."
    Pop $R4
    ${NSD_CreateRadioButton} 10u 66u 100% 12u "Per tutti gli utenti"
    Pop $ForAll
    ${NSD_CreateLabel} 24u 80u -24u 28u "In Programmi, per ogni utente di questo computer; servono i diritti di amministratore, che Windows chiederà se mancano."
    Pop $R4
    ${If} $AllUsers == 1
        ${NSD_Check} $ForAll
    ${Else}
        ${NSD_Check} $OnlyMe
    ${EndIf}
    ${NSD_OnClick} $OnlyMe ModeClicked
    ${NSD_OnClick} $ForAll ModeClicked
    Call ShowShield
    nsDialogs::Show
    ; Leaving the page in either direction takes the shield away.
    GetDlgItem $R4 $HWNDPARENT 1
    SendMessage $R4 ${BCM_SETSHIELD} 0 0
FunctionEnd

Function ModePageLeave
    ${NSD_GetState} $ForAll $R4
    ${If} $R4 == ${BST_CHECKED}
        ${If} $IsAdmin == 0
            Call Elevate
            Abort
        ${EndIf}
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    Call DefaultFolder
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
    File "/oname=fettafile-cli.exe" "${CLI}"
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
    !insertmacro WriteVerb "${SPLIT_VERB}" "Suddividi con Fettafile" 0
    !insertmacro WriteVerb "${JOIN_VERB}" "Unisci con Fettafile" 1
    ; "Invia a" is a folder of each user's own: Windows has none shared by
    ; all users, so the shortcut goes to the SendTo folder of the user who
    ; installs, and its place is kept for the uninstaller.
    CreateShortcut "$SENDTO\${APP}.lnk" "$INSTDIR\fettafile.exe" "" "$INSTDIR\fettafile.exe" 0 \
        SW_SHOWNORMAL "" "Apre il file in Fettafile"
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
    !insertmacro WriteKey "${UNINSTALL_KEY}" "SendToShortcut" "$SENDTO\${APP}.lnk"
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
    StrCpy $DoneText "Disinstallazione completata"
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
    ; For all users it needs the administrator's rights: without them it
    ; would take away only part of the installation.
    UserInfo::GetAccountType
    Pop $R1
    ${If} $AllUsers == 1
    ${AndIf} $R1 != "Admin"
        ${IfNot} ${Silent}
            ClearErrors
            ExecShell "runas" "$EXEPATH" "/ALLUSERS _?=$INSTDIR"
            ${IfNot} ${Errors}
                Quit
            ${EndIf}
        ${EndIf}
        MessageBox MB_ICONSTOP "Per disinstallare ${APP} per tutti gli utenti servono i diritti di amministratore." /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd

Section "Uninstall"
    !insertmacro UseContext
    Delete "$SMPROGRAMS\${APP}.lnk"
    ; The "Invia a" shortcut where the installer put it.
    ${If} $AllUsers == 1
        ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "SendToShortcut"
    ${Else}
        ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "SendToShortcut"
    ${EndIf}
    StrCpy $R1 $R0 "" -14
    ${If} $R1 == "\${APP}.lnk"
        Delete "$R0"
    ${EndIf}
    Delete "$INSTDIR\fettafile.exe"
    Delete "$INSTDIR\fettafile-cli.exe"
    Delete "$INSTDIR\LICENSE.txt"
    ; This uninstaller runs from a copy of itself in the temporary folder,
    ; started by uninstall.exe, which ends at once; until it has ended
    ; Windows refuses to delete it. Tried again for up to 10 s, then left
    ; for the next start of the system.
    StrCpy $R2 0
    ${Do}
        ClearErrors
        Delete "$INSTDIR\uninstall.exe"
        ${IfNot} ${Errors}
            RMDir "$INSTDIR"
            ${Break}
        ${EndIf}
        IntOp $R2 $R2 + 1
        ${If} $R2 >= 100
            Delete /REBOOTOK "$INSTDIR\uninstall.exe"
            RMDir /REBOOTOK "$INSTDIR"
            ${Break}
        ${EndIf}
        Sleep 100
    ${Loop}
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
    !insertmacro DeleteKey "${SPLIT_VERB}"
    !insertmacro DeleteEmptyKey "${CLASSES}\*\shell"
    !insertmacro DeleteEmptyKey "${CLASSES}\*"
    !insertmacro DeleteKey "${JOIN_VERB}"
    !insertmacro DeleteEmptyKey "${CLASSES}\SystemFileAssociations\.000\shell"
    !insertmacro DeleteEmptyKey "${CLASSES}\SystemFileAssociations\.000"
    !insertmacro DeleteEmptyKey "${CLASSES}\SystemFileAssociations"
    !insertmacro DeleteKey "${CLASSES}\${PROGID}"
    !insertmacro DeleteKey "${CLASSES}\Applications\fettafile.exe"
    !insertmacro DeleteKey "${UNINSTALL_KEY}"

    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
    ; This uninstaller runs from a copy of itself in a temporary folder,
    ; which the system removes at its next start; the folder goes with it.
    RMDir /REBOOTOK "$EXEDIR"
SectionEnd
