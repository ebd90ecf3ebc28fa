#!/usr/bin/env bash
# The installer's round trip in a fresh Wine prefix: installed silently for
# the current user and, run as administrator (as Wine's user is), for all
# users; its files, Start-menu entry and registry entries checked; the
# installed program started; then uninstalled silently, after which no file
# and no registry entry of it is left.
#   tests/win32/installer-round-trip.sh fettafile-1.00-setup.exe
set -euo pipefail
setup=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/x-session.sh
source "$here/../support/x-session.sh"

make_work /tmp/fettafile-installer-XXXXXX
use_wine_that_starts "$work/wine-loader" || exit 1
# The Wine server goes before the folder of its prefix.
trap 'rc=$?; set +e; wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; (exit $rc); x_session_cleanup' EXIT
private_environment
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No .NET or HTML engine; no menu entries on the X desktop for Start-menu
# shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
start_x_server

step "fresh Wine prefix"
wineboot -i </dev/null >"$work/wineboot.log" 2>&1
wineserver -w
# Everything but what Wine changes by itself.
snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . \( -type f -o -type l -o -type d \) | sort) >"$work/$1.files"
    cat "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" >"$work/$1.reg"
}
snapshot before
windows() { winepath -u "$1" 2>/dev/null; }
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
reg_default() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | awk '/REG_SZ/ { sub(/.*REG_SZ +/, ""); print }'; }

round_trip() {
    local mode=$1 root=$2 folder=$3 menu=$4
    step "install ($mode)"
    wine "$setup" /S "/$mode" </dev/null >"$work/setup.log" 2>&1
    wineserver -w
    local program="$folder\\fettafile.exe"
    [ -f "$(windows "$program")" ] || fail "$program non è stato installato"
    [ -f "$(windows "$folder/uninstall.exe")" ] || fail "manca il programma di disinstallazione"
    [ -f "$(windows "$menu\\Fettafile.lnk")" ] || fail "manca la voce nel menu Start"
    [ "$(reg_default "$root\\Software\\Classes\\.000")" = "Fettafile.Parte" ] ||
        fail ".000 non è associato a Fettafile"
    local icon
    icon=$(reg_default "$root\\Software\\Classes\\Fettafile.Parte\\DefaultIcon")
    [ "$icon" = "$program,1" ] || fail "l'icona delle parti non è registrata: $icon, non $program,1"
    [ "$(reg_default "$root\\Software\\Classes\\Fettafile.Parte\\shell\\open\\command")" = "\"$program\" \"%1\"" ] ||
        fail "il comando di apertura delle parti non è registrato"
    local uninstall
    uninstall=$(reg_value "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fettafile" QuietUninstallString)
    [ -n "$uninstall" ] || fail "manca la voce di disinstallazione"
    echo "installed in $folder; uninstall: $uninstall"

    step "the installed program starts"
    wine "$program" </dev/null >"$work/program.log" 2>&1 &
    await 30 sh -c "xdotool search --name '^Fettafile\$' >/dev/null 2>&1" ||
        fail "la finestra del programma installato non è comparsa"
    wineserver -k
    wineserver -w

    step "uninstall ($mode)"
    # "C:\...\uninstall.exe" /OPTION /S: the program between the quotes.
    local uninstaller=${uninstall#\"}
    uninstaller=${uninstaller%%\"*}
    # shellcheck disable=SC2086  # the options are words
    wine "$uninstaller" ${uninstall##*\" } </dev/null >"$work/uninstall.log" 2>&1
    wineserver -w
    # The uninstaller runs from a copy of itself that goes at the next start.
    wineboot -r </dev/null >>"$work/wineboot.log" 2>&1
    wineserver -w
    snapshot after
    if ! diff "$work/before.files" "$work/after.files" >"$work/files.diff"; then
        cat "$work/files.diff" >&2
        fail "la disinstallazione ha lasciato dei file"
    fi
    if grep -in 'fettafile\|\\\.000\]' "$work/after.reg" >"$work/reg.left"; then
        cat "$work/reg.left" >&2
        fail "la disinstallazione ha lasciato delle voci nel registro"
    fi
    echo "uninstalled ($mode): nothing left"
}

local_appdata=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
appdata=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
program_files=$(wine cmd /c 'echo %ProgramW6432%' 2>/dev/null | tr -d '\r')
program_data=$(wine cmd /c 'echo %ProgramData%' 2>/dev/null | tr -d '\r')
wineserver -w
snapshot before
round_trip CURRENTUSER HKCU "$local_appdata\\Programs\\Fettafile" \
    "$appdata\\Microsoft\\Windows\\Start Menu\\Programs"
round_trip ALLUSERS HKLM "$program_files\\Fettafile" \
    "$program_data\\Microsoft\\Windows\\Start Menu\\Programs"
echo "OK: the installer's round trip, for one user and for all users"
