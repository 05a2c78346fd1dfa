; The Windows installer of Kliche, made by scripts/windows.sh with makensis:
;   makensis -DVERSION=0.1 -DSTAGE=<folder of the programs> -DSAMPLE=<Price.xlsx>
;            -DICON=<kliche.ico> -DOUTFILE=<kliche-0.1-setup.exe>
;            -DINSTALLFILES=<install-files.nsh> -DUNINSTALLFILES=<uninstall-files.nsh> kliche.nsi
; The two lists name every file of the stage, one by one (windows.sh writes them from the
; stage): the installer writes exactly those, and the uninstaller deletes exactly those.
; A per-user installation: no administrator is asked for, nothing is written outside the
; user's own profile, and the uninstaller takes away exactly what was installed.

; Kliche is a 64-bit program, and so is its installer (Wine runs it without its 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define APPKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kliche"
!define HELPLINK "$SMPROGRAMS\Клише — справка.lnk"
!define OPENWITH "Software\Classes\Applications\kliche.exe"

Name "Клише"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kliche"
InstallDirRegKey HKCU "${APPKEY}" "InstallLocation"
BrandingText "Клише ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kliche.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить Клише"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveDirectory
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "Клише"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка Клише"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "Kliche maintainers"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "Kliche maintainers"

!macro OfferFor extension
  WriteRegStr HKCU "${OPENWITH}\SupportedTypes" "${extension}" ""
  WriteRegStr HKCU "Software\Classes\${extension}\OpenWithList\kliche.exe" "" ""
!macroend

!macro WithdrawFrom extension
  DeleteRegKey HKCU "Software\Classes\${extension}\OpenWithList\kliche.exe"
  DeleteRegKey /ifempty HKCU "Software\Classes\${extension}\OpenWithList"
  DeleteRegKey /ifempty HKCU "Software\Classes\${extension}"
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

; Sets $R0 to 1 when $INSTDIR holds anything and is not an earlier installation of Kliche:
; installing there would mix the user's files with the program's.
Function CheckFolderIsOurs
  Push $R1
  Push $R2
  StrCpy $R0 0
  ${If} ${FileExists} "$INSTDIR\kliche.exe"
  ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
    Goto done
  ${EndIf}
  ClearErrors
  FindFirst $R1 $R2 "$INSTDIR\*.*"
  ${DoUntil} ${Errors}
    ${If} $R2 != "."
    ${AndIf} $R2 != ".."
    ${AndIf} $R2 != ""
      StrCpy $R0 1
      ${Break}
    ${EndIf}
    FindNext $R1 $R2
  ${Loop}
  FindClose $R1
done:
  Pop $R2
  Pop $R1
FunctionEnd

!define FOREIGN_FOLDER "Папка $INSTDIR не пуста. Клише устанавливается только в пустую \
папку или поверх прежней установки Клише, чтобы при удалении программы не задеть чужие \
файлы. Выберите другую папку."

Function LeaveDirectory
  Push $R0
  Call CheckFolderIsOurs
  ${If} $R0 == 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "${FOREIGN_FOLDER}"
    Pop $R0
    Abort
  ${EndIf}
  Pop $R0
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Клише"
  ; A silent installation (/S, /D=) skips the folder page, and so its check: it is made here.
  Call CheckFolderIsOurs
  ${If} $R0 == 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "${FOREIGN_FOLDER}" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  !include "${INSTALLFILES}"
  SetOutPath "$INSTDIR\sample"
  File "/oname=Price.xlsx" "${SAMPLE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The program reads the Price workbook of the folder it starts in: the shortcut starts
  ; it in Documents, where a shop keeps its workbook. The sample goes there only when no
  ; Price workbook of any kind is there: a shop's own is never overwritten.
  FindFirst $0 $1 "$DOCUMENTS\Price*"
  FindClose $0
  ${If} $1 == ""
    CopyFiles /SILENT "$INSTDIR\sample\Price.xlsx" "$DOCUMENTS\Price.xlsx"
  ${EndIf}
  SetOutPath "$DOCUMENTS"
  CreateShortCut "$SMPROGRAMS\Клише.lnk" "$INSTDIR\kliche.exe" "" "$INSTDIR\kliche.exe" 0 \
    SW_SHOWNORMAL "" "Расчёт цены клише по книге цен"
  ; The Russian help: the manual pages of the program and its tools, in the browser.
  CreateShortCut "${HELPLINK}" "$INSTDIR\help-ru.html" "" "" 0 SW_SHOWNORMAL "" \
    "Справка Клише: окно, книга цен, kliche-quote и kliche-prices"

  ; "Apps & features" of this user.
  WriteRegStr HKCU "${APPKEY}" "DisplayName" "Клише"
  WriteRegStr HKCU "${APPKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${APPKEY}" "DisplayIcon" "$INSTDIR\kliche.exe"
  WriteRegStr HKCU "${APPKEY}" "Publisher" "Kliche maintainers"
  WriteRegStr HKCU "${APPKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${APPKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${APPKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${APPKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${APPKEY}" "NoRepair" 1
  ; The size "Apps & features" shows, in KiB: the installation folder as written.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${APPKEY}" "EstimatedSize" "$0"

  ; Offered under "Open with" for the workbooks it reads, never made their default program:
  ; the extensions' own keys and default values are left alone.
  WriteRegStr HKCU "${OPENWITH}" "FriendlyAppName" "Клише"
  WriteRegStr HKCU "${OPENWITH}\DefaultIcon" "" "$INSTDIR\kliche.exe,0"
  WriteRegStr HKCU "${OPENWITH}\shell\open\command" "" '"$INSTDIR\kliche.exe" "%1"'
  !insertmacro OfferFor ".xlsx"
  !insertmacro OfferFor ".xlsm"
  !insertmacro OfferFor ".ods"
  !insertmacro OfferFor ".xls"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Клише.lnk"
  Delete "${HELPLINK}"
  !insertmacro WithdrawFrom ".xlsx"
  !insertmacro WithdrawFrom ".xlsm"
  !insertmacro WithdrawFrom ".ods"
  !insertmacro WithdrawFrom ".xls"
  DeleteRegKey HKCU "${OPENWITH}"
  DeleteRegKey HKCU "${APPKEY}"
  ; Only what the installer wrote, by name: whatever else is in the folder is the user's
  ; and stays, and so does the folder then. The Price workbook in Documents is the shop's,
  ; whether the sample or their own: it stays too.
  !include "${UNINSTALLFILES}"
  Delete "$INSTDIR\sample\Price.xlsx"
  RMDir "$INSTDIR\sample"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
