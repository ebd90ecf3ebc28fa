#!/bin/sh
# Writes the registry values the Windows registry tests read, with Wine's
# own "reg add", as a user or an installer would.
set -eu
key='HKLM\SOFTWARE\Fettafile\Prova'
reg() { wine reg "$@" >/dev/null; }
wine reg delete "$key" /f >/dev/null 2>&1 || true
long=$(printf '%01100d' 0)   # 1100 characters: past the 1024-byte buffer
edge=$(printf '%01023d' 0)   # 1023 characters and the closing NUL: 1024 bytes
reg add "$key" /v Testo /t REG_SZ /d 'C:\Programmi\Città\msinfo32.exe' /f
reg add "$key" /v Vuoto /t REG_SZ /d '' /f
reg add "$key" /v Numero /t REG_DWORD /d 258 /f
reg add "$key" /v Binario /t REG_BINARY /d 0102 /f
reg add "$key" /v Nulla /t REG_BINARY /f
reg add "$key" /v Lungo /t REG_SZ /d "$long" /f
reg add "$key" /v Limite /t REG_SZ /d "$edge" /f
echo "chiavi scritte sotto $key"
