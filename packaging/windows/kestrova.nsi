; Kestrova's Windows installer, made by tools/build-windows-installer.sh with
; Debian's makensis. It installs for the player alone, with no administrator
; rights: the game's folder under the player's own programs, Start menu
; entries, the kestrova:// links, and an uninstaller that takes all of it away.
;
; Defined by the build: DIST (the folder the zip holds), LINK (kestrova-link.exe),
; ICON, VERSION (major.minor.patch) and OUTFILE.

; 64-bit, as the programs are: a 64-bit Windows needs nothing else to run it.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define KEY_UNINSTALL "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova"
!define KEY_SCHEME "Software\Classes\kestrova"
!define MENU "$SMPROGRAMS\Kestrova"

Name "Kestrova"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kestrova"
InstallDirRegKey HKCU "${KEY_UNINSTALL}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Kestrova"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Kestrova - instalador"
VIAddVersionKey "CompanyName" "Kestrova developers"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 Kestrova developers. MIT licence."

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The files of the zip's folder, and the link's starter. Everything lands in
; one folder, the one the players' settings live in too.
Section "Kestrova"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${DIST}\kestrova-cliente.exe"
  File "${DIST}\kestrova-servidor.exe"
  File "${DIST}\openal32.dll"
  File "${DIST}\y2k.ttf"
  File "${DIST}\hit.wav"
  File "${DIST}\README.txt"
  File "${DIST}\Hospedar pela internet.cmd"
  File "${LINK}"
  ; A port the player changed stays as it is over a new install.
  SetOverwrite off
  File "${DIST}\PORTA.txt"
  SetOverwrite on
  SetOutPath "$INSTDIR\licenses"
  File "${DIST}\licenses\*.txt"

  ; The shortcuts start each program in the game's folder, where it finds its files.
  SetOutPath "$INSTDIR"
  CreateDirectory "${MENU}"
  CreateShortCut "${MENU}\Kestrova - Cliente.lnk" "$INSTDIR\kestrova-cliente.exe"
  CreateShortCut "${MENU}\Kestrova - Servidor.lnk" "$INSTDIR\kestrova-servidor.exe"
  CreateShortCut "${MENU}\Hospedar pela internet.lnk" "$INSTDIR\kestrova-servidor.exe" "--internet" \
    "$INSTDIR\kestrova-servidor.exe" 0

  WriteRegStr HKCU "${KEY_SCHEME}" "" "URL:Kestrova"
  WriteRegStr HKCU "${KEY_SCHEME}" "URL Protocol" ""
  WriteRegStr HKCU "${KEY_SCHEME}\DefaultIcon" "" '"$INSTDIR\kestrova-cliente.exe",0'
  WriteRegStr HKCU "${KEY_SCHEME}\shell\open\command" "" '"$INSTDIR\kestrova-link.exe" "%1"'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${KEY_UNINSTALL}" "DisplayName" "Kestrova"
  WriteRegStr HKCU "${KEY_UNINSTALL}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY_UNINSTALL}" "Publisher" "Kestrova developers"
  WriteRegStr HKCU "${KEY_UNINSTALL}" "DisplayIcon" '"$INSTDIR\kestrova-cliente.exe",0'
  WriteRegStr HKCU "${KEY_UNINSTALL}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY_UNINSTALL}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KEY_UNINSTALL}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY_UNINSTALL}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY_UNINSTALL}" "NoRepair" 1
SectionEnd

; Only what the installer put there, and the client's address file the player
; wrote: a folder chosen by hand that held other files keeps them.
Section "Uninstall"
  SetShellVarContext current
  Delete "${MENU}\Kestrova - Cliente.lnk"
  Delete "${MENU}\Kestrova - Servidor.lnk"
  Delete "${MENU}\Hospedar pela internet.lnk"
  RMDir "${MENU}"

  DeleteRegKey HKCU "${KEY_SCHEME}"
  DeleteRegKey HKCU "${KEY_UNINSTALL}"

  Delete "$INSTDIR\kestrova-cliente.exe"
  Delete "$INSTDIR\kestrova-servidor.exe"
  Delete "$INSTDIR\kestrova-link.exe"
  Delete "$INSTDIR\openal32.dll"
  Delete "$INSTDIR\y2k.ttf"
  Delete "$INSTDIR\hit.wav"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Hospedar pela internet.cmd"
  Delete "$INSTDIR\PORTA.txt"
  Delete "$INSTDIR\IP-SERVIDOR.txt"
  Delete "$INSTDIR\licenses\*.txt"
  RMDir "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
