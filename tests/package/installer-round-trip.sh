#!/usr/bin/env bash
# The installer's round trips in a fresh Wine prefix, six for the current
# user and six, run as administrator (as Wine's user is), for all users,
# each a silent install and a silent uninstall after which no file and no
# registry entry of it is left, and the keys of the classes it writes into
# (every file's, the parts' extension and SystemFileAssociations) are as
# they were. The first round of each mode checks the files,
# fettafile-cli.exe beside fettafile.exe, the Start-menu entry and the
# registry entries, starts both installed programs, and runs the entries of
# Explorer's menus ("Suddividi con Fettafile", "Unisci con Fettafile", "Invia
# a") as Explorer runs them: each opens the window with the file in its
# field, and nothing is split or joined. The fifth all-users round installs
# into a folder named with /D= and keeps uninstall.exe running while the
# uninstaller, from its copy in the temporary folder, deletes it, as when
# uninstall.exe has not ended yet. In the sixth another program owns the .000
# type and has a verb on every file: the installer leaves them alone and
# still offers "Unisci con Fettafile" on parts, the uninstaller leaves them
# as they were. Then the portable archive: its files, and both programs
# started from where it is unpacked.
#   tests/win32/installer-round-trip.sh SETUP.exe PORTABLE.zip fettafile-cli.exe explorer-entry.exe
# fettafile-cli.exe is the one packaged (the build's, without its debugging
# information), which the installed and unpacked copies must equal byte for
# byte (its version record is read back by win32.PackagedCliVersionRecord).
# explorer-entry.exe (ExplorerEntry.cpp) runs an entry as Explorer does and
# reads the window it opens.
set -euo pipefail
setup=$(realpath "$1")
portable=$(realpath "$2")
cli=$(realpath "$3")
explorer_entry=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/x-session.sh
source "$here/../support/x-session.sh"

make_work /tmp/fettafile-installer-XXXXXX
use_wine_that_starts "$work/wine-loader" || exit 1
private_environment
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No .NET or HTML engine; no menu entries on the X desktop for Start-menu
# shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
start_x_server

step "fresh Wine prefix"
mkdir -p "$WINEPREFIX"
# One server for the whole test, kept up between the programs: each round
# then costs what the installer and the uninstaller take, not Wine's start.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >"$work/wineboot.log" 2>&1
started=$SECONDS

windows() { winepath -u "$1" 2>/dev/null; }
# The files of drive C, but the uninstaller's copies in the temporary folder,
# which go at the next start of the system.
files() {
    (cd "$WINEPREFIX/drive_c" && find . \( -type f -o -type l -o -type d \) | grep -v '/Temp/~nsu' | sort)
}
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
reg_default() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | awk '/REG_SZ/ { sub(/.*REG_SZ +/, ""); print }'; }
# The installer's registry keys still there under ROOT (HKCU or HKLM), one
# a line: a batch file asks for each in one run of cmd.
for root in HKCU HKLM; do
    {
        echo '@echo off'
        for key in 'Software\Classes\Fettafile.Parte' 'Software\Classes\.000' \
            'Software\Classes\Applications\fettafile.exe' \
            'Software\Classes\*\shell\Fettafile.Suddividi' \
            'Software\Classes\SystemFileAssociations\.000\shell\Fettafile.Unisci' \
            'Software\Microsoft\Windows\CurrentVersion\Uninstall\Fettafile'; do
            printf 'reg query %s >nul 2>&1\r\nif not errorlevel 1 echo %s\r\n' "$root\\$key" "$root\\$key"
        done
    } >"$work/keys-$root.cmd"
done
keys_left() {
    wine cmd /c "$(winepath -w "$work/keys-$1.cmd" 2>/dev/null)" </dev/null >"$work/keys.left" 2>/dev/null || true
    tr -d '\r' <"$work/keys.left"
}
# The classes' keys the installer writes into beside its own, exported
# whole under ROOT into FOLDER (one file each, none for a key that is not
# there), by one run of cmd.
shared_keys=('*' 'SystemFileAssociations' '.000')
for root in HKCU HKLM; do
    {
        echo '@echo off'
        for i in "${!shared_keys[@]}"; do
            printf 'reg export "%s\Software\Classes\%s" "%%1\\%s.reg" /y >nul 2>&1\r\n' \
                "$root" "${shared_keys[i]}" "$i"
        done
    } >"$work/export-$root.cmd"
done
export_shared_keys() {
    rm -rf "$2"
    mkdir -p "$2"
    wine cmd /c "$(winepath -w "$work/export-$1.cmd" 2>/dev/null)" "$(winepath -w "$2" 2>/dev/null)" \
        </dev/null >/dev/null 2>&1 || true
}
# An exported key's values, section by section, UTF-8: without the keys
# that hold no value, and without the shell extensions' keys (shellex),
# which the installer never writes and Wine's shell makes by itself when it
# first shows a menu of the verbs.
reg_values() {
    [ -e "$1" ] || return 0
    iconv -f UTF-16 -t UTF-8 "$1" 2>/dev/null | tr -d '\r' | awk '
        /^\[/ { section = $0; skip = index($0, "\\shellex") > 0; next }
        /^$/ || /^Windows Registry Editor/ || skip { next }
        { if (section != shown) { print section; shown = section } print }'
}
# The shared keys under ROOT as they were in FOLDER, or what changed.
shared_keys_unchanged() {
    export_shared_keys "$1" "$work/classes.after"
    local i changed=0
    for i in "${!shared_keys[@]}"; do
        if ! diff <(reg_values "$2/$i.reg") <(reg_values "$work/classes.after/$i.reg") \
            >"$work/classes.diff"; then
            echo "$1\\Software\\Classes\\${shared_keys[i]}:" >&2
            cat "$work/classes.diff" >&2
            changed=1
        fi
    done
    return $changed
}
# The uninstaller goes on in its copy (Temp\~nsuN.tmp\Un.exe) after
# uninstall.exe has ended: true while a copy of this prefix runs.
uninstaller_running() {
    local pid
    for pid in $(pgrep -f 'nsu[^\\]*\.tmp\\Un\.exe' || true); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}
uninstaller_ended() { ! uninstaller_running; }
cli_version() {
    wine "$1" --version </dev/null >"$work/cli-version.log" 2>&1 || true
    tr -d '\r' <"$work/cli-version.log"
}

wine cmd /c 'echo %LOCALAPPDATA%& echo %APPDATA%& echo %ProgramW6432%& echo %ProgramData%' \
    </dev/null >"$work/folders" 2>/dev/null
{ read -r local_appdata; read -r appdata; read -r program_files; read -r program_data; } < <(tr -d '\r' <"$work/folders")
files >"$work/before.files"

# check_installed MODE ROOT FOLDER MENU: files, entry and registry of an
# installation, and both programs started.
check_installed() {
    local mode=$1 root=$2 folder=$3 menu=$4
    local program="$folder\\fettafile.exe"
    [ -f "$(windows "$program")" ] || fail "$program non è stato installato"
    cmp -s "$(windows "$folder\\fettafile-cli.exe")" "$cli" ||
        fail "fettafile-cli.exe non è stato installato accanto a fettafile.exe"
    [ -f "$(windows "$folder\\uninstall.exe")" ] || fail "manca il programma di disinstallazione"
    [ -f "$(windows "$menu\\Fettafile.lnk")" ] || fail "manca la voce nel menu Start"
    [ "$(reg_default "$root\\Software\\Classes\\.000")" = "Fettafile.Parte" ] ||
        fail ".000 non è associato a Fettafile"
    local icon
    icon=$(reg_default "$root\\Software\\Classes\\Fettafile.Parte\\DefaultIcon")
    [ "$icon" = "$program,1" ] || fail "l'icona delle parti non è registrata: $icon, non $program,1"
    [ "$(reg_default "$root\\Software\\Classes\\Fettafile.Parte\\shell\\open\\command")" = "\"$program\" \"%1\"" ] ||
        fail "il comando di apertura delle parti non è registrato"
    check_menu_entries "$root" "$program"
    uninstall=$(reg_value "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fettafile" QuietUninstallString)
    [ "$uninstall" = "\"$folder\\uninstall.exe\" /$mode /S" ] ||
        fail "la voce di disinstallazione è sbagliata: $uninstall"
    echo "installed in $folder; uninstall: $uninstall"

    local version
    version=$(cli_version "$folder\\fettafile-cli.exe")
    echo "$folder\\fettafile-cli.exe --version: $version"
    [[ "$version" == "fettafile-cli (Fettafile) 1."* ]] ||
        fail "fettafile-cli.exe installato non parte: $version"
    wine "$program" </dev/null >"$work/program.log" 2>&1 &
    local program_pid=$!
    await 30 sh -c "xdotool search --name '^Fettafile\$' >/dev/null 2>&1" ||
        fail "la finestra del programma installato non è comparsa"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
}

# run_entry HOW KEY_OR_LINK FILE: explorer-entry.exe's lines.
run_entry() {
    wine "$explorer_entry" "$@" </dev/null >"$work/entry.log" 2>"$work/entry.err" ||
        fail "la voce $2 non ha aperto la finestra: $(tr -d '\r' <"$work/entry.err")"
    tr -d '\r' <"$work/entry.log"
}

# check_menu_entries ROOT PROGRAM: the verbs of Explorer's menu and the "Invia
# a" shortcut, each run as Explorer runs it on a file whose name has spaces
# and accents, opening the window with that file in its field; no part is
# made, no file joined.
check_menu_entries() {
    local root=$1 program=$2 verb text icon
    local command="\"$program\" \"%1\""
    while IFS='|' read -r verb text icon; do
        [ "$(reg_default "$root\\Software\\Classes\\$verb")" = "$text" ] ||
            fail "la voce $text non è nel registro ($root)"
        [ "$(reg_default "$root\\Software\\Classes\\$verb\\command")" = "$command" ] ||
            fail "il comando di $text è sbagliato: $(reg_default "$root\\Software\\Classes\\$verb\\command")"
        [ "$(reg_value "$root\\Software\\Classes\\$verb" Icon)" = "$program,$icon" ] ||
            fail "l'icona di $text è sbagliata"
        [ "$(reg_value "$root\\Software\\Classes\\$verb" MultiSelectModel)" = Single ] ||
            fail "$text non è per un file alla volta"
        echo "$root\\Software\\Classes\\$verb = $text; command = $command"
    done <<'VERBS'
*\shell\Fettafile.Suddividi|Suddividi con Fettafile|0
SystemFileAssociations\.000\shell\Fettafile.Unisci|Unisci con Fettafile|1
VERBS
    local send_to
    send_to=$(reg_value "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fettafile" SendToShortcut)
    [ "$send_to" = "$appdata\\Microsoft\\Windows\\SendTo\\Fettafile.lnk" ] ||
        fail "il collegamento di \"Invia a\" non è nella cartella SendTo dell'utente: $send_to"
    [ -f "$(windows "$send_to")" ] || fail "manca il collegamento di \"Invia a\": $send_to"

    local folder="$work/le mie foto è qui"
    rm -rf "$folder"
    mkdir -p "$folder"
    head -c 5000 /dev/urandom >"$folder/vacanze però.zip"
    { printf 'SPLITIT000002zip'; head -c 3000 /dev/urandom; } >"$folder/vacanze però.000"
    (cd "$folder" && sha256sum -- *) >"$work/folder.sums"
    local how key file expected out
    while IFS='|' read -r how key file; do
        [ "$how" = send-to ] && key=$send_to
        expected=$(winepath -w "$folder/$file" 2>/dev/null)
        out=$(run_entry "$how" "$key" "$expected")
        printf '  %s %s: %s\n' "$how" "$file" "${out//$'\n'/; }"
        grep -qxF "comando: \"$program\" \"$expected\"" <<<"$out" ||
            fail "$key non dà il comando di Explorer: $out"
        grep -qx "titolo: Fettafile" <<<"$out" || fail "$key: la finestra non è quella di Fettafile: $out"
        grep -qxF "campo: $expected" <<<"$out" || fail "$key: il campo non ha il file: $out"
    done <<'ENTRIES'
verb|*\shell\Fettafile.Suddividi|vacanze però.zip
verb|SystemFileAssociations\.000\shell\Fettafile.Unisci|vacanze però.000
send-to||vacanze però.zip
ENTRIES
    (cd "$folder" && sha256sum -- *) | diff "$work/folder.sums" - >&2 ||
        fail "aprire la finestra dal menu ha cambiato la cartella del file"
    rm -rf "$folder"
}

# check_removed MODE ROOT ROUND: nothing of the installation is left (the
# other hive, which the mode leaves alone, is checked after the restart).
check_removed() {
    if ! files | diff "$work/before.files" - >"$work/files.diff"; then
        cat "$work/files.diff" >&2
        fail "la disinstallazione ($1, giro $3) ha lasciato dei file"
    fi
    local left
    left=$(keys_left "$2")
    # The other program's .000 type stays (the round that has one compares
    # it whole below).
    [ "$3" != 6 ] || left=$(grep -vxF "$2\\Software\\Classes\\.000" <<<"$left" || true)
    [ -z "$left" ] || fail "la disinstallazione ($1, giro $3) ha lasciato nel registro: $left"
    shared_keys_unchanged "$2" "$work/classes.before" ||
        fail "la disinstallazione ($1, giro $3) ha cambiato le chiavi delle classi"
}

# Another program's .000 type, with a value besides its default, and its
# verb on every file, under ROOT; `remove` takes them away again.
other_program() {
    local root=$1 action=$2
    if [ "$action" = add ]; then
        wine reg add "$root\\Software\\Classes\\.000" /ve /d Altro.Parte /f
        wine reg add "$root\\Software\\Classes\\.000" /v "Content Type" /d application/x-altro /f
        wine reg add "$root\\Software\\Classes\\*\\shell\\Altro\\command" /ve /d 'altro.exe "%1"' /f
    else
        wine reg delete "$root\\Software\\Classes\\.000" /f
        wine reg delete "$root\\Software\\Classes\\*\\shell\\Altro" /f
    fi </dev/null >>"$work/other-program.log" 2>&1 || fail "le voci dell'altro programma non si scrivono"
}

# rounds MODE ROOT FOLDER MENU
rounds() {
    local mode=$1 root=$2 folder=$3 menu=$4 round
    for round in 1 2 3 4 5 6; do
        local options=("/$mode") holder=
        local where=$folder
        if [ "$mode" = ALLUSERS ] && [ "$round" = 5 ]; then
            where='C:\Fettafile'
            options+=("/D=$where")
        fi
        step "install and uninstall ($mode, round $round, at $((SECONDS - started)) s)"
        [ "$round" = 6 ] && other_program "$root" add
        export_shared_keys "$root" "$work/classes.before"
        wine "$setup" /S "${options[@]}" </dev/null >"$work/setup.log" 2>&1 ||
            fail "l'installazione ($mode) è fallita: $(cat "$work/setup.log")"
        [ -f "$(windows "$where\\uninstall.exe")" ] || fail "non installato in $where"
        if [ "$round" = 1 ]; then
            check_installed "$mode" "$root" "$folder" "$menu"
            [ "$(keys_left "$root" | wc -l)" = 6 ] ||
                fail "le chiavi dell'installazione non si trovano: $(keys_left "$root")"
            keys_left "$root" | sed 's/^/  key after install: /'
        fi
        if [ "$round" = 6 ]; then
            [ "$(reg_default "$root\\Software\\Classes\\.000")" = Altro.Parte ] ||
                fail "l'installazione ha preso il tipo .000 di un altro programma"
            [ -n "$(reg_default "$root\\Software\\Classes\\SystemFileAssociations\\.000\\shell\\Fettafile.Unisci\\command")" ] ||
                fail "manca \"Unisci con Fettafile\" sulle parti di un altro programma"
        fi
        if [ "$where" != "$folder" ]; then
            # uninstall.exe runs (in place, waiting on its first page) while
            # the uninstaller deletes it, then is cancelled.
            wine "$where\\uninstall.exe" "_?=$where" </dev/null >"$work/holder.log" 2>&1 &
            holder=$!
            await 30 sh -c "xdotool search --name '^Disinstallazione di Fettafile' >/dev/null 2>&1" ||
                fail "uninstall.exe non è partito"
        fi
        wine "$where\\uninstall.exe" "/$mode" /S </dev/null >"$work/uninstall.log" 2>&1 ||
            fail "la disinstallazione ($mode) è fallita: $(cat "$work/uninstall.log")"
        if [ -n "$holder" ]; then
            sleep 1
            # Esc cancels it, and it takes its own temporary files away; the
            # key goes again until it has ended.
            await 20 sh -c "xdotool key Escape; sleep 0.5; ! kill -0 $holder 2>/dev/null" ||
                fail "uninstall.exe non si è chiuso"
        fi
        await 60 uninstaller_ended || fail "la disinstallazione ($mode) non è finita"
        check_removed "$mode" "$root" "$round"
        if [ "$round" = 1 ]; then
            echo "  keys after uninstall ($root): $(keys_left "$root" | wc -l)"
        fi
        [ "$round" = 6 ] && other_program "$root" remove
    done
    echo "six round trips ($mode): nothing left"
}

rounds CURRENTUSER HKCU "$local_appdata\\Programs\\Fettafile" \
    "$appdata\\Microsoft\\Windows\\Start Menu\\Programs"
rounds ALLUSERS HKLM "$program_files\\Fettafile" \
    "$program_data\\Microsoft\\Windows\\Start Menu\\Programs"

step "restart: the uninstaller's copies go, and nothing of Fettafile is in the registry"
# A restart ends every program, runs what was left for it and saves the
# registry; the server then stops, and the registry's files hold it all.
wineboot -r </dev/null >>"$work/wineboot.log" 2>&1
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w
(cd "$WINEPREFIX/drive_c" && find . \( -type f -o -type l -o -type d \) | sort) >"$work/after.files"
if ! diff "$work/before.files" "$work/after.files" >"$work/files.diff"; then
    cat "$work/files.diff" >&2
    fail "dopo il riavvio sono rimasti dei file"
fi
if grep -in 'fettafile\|\\\.000\]' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" >"$work/reg.left"; then
    cat "$work/reg.left" >&2
    fail "dopo il riavvio sono rimaste delle voci nel registro"
fi
echo "installer round trips: $((SECONDS - started)) s"

step "portable archive"
unzip -Z1 "$portable" | sort >"$work/portable.list"
printf '%s\n' Fettafile/ Fettafile/LICENSE.txt Fettafile/fettafile-cli.exe Fettafile/fettafile.exe |
    sort >"$work/portable.expected"
diff "$work/portable.expected" "$work/portable.list" >&2 || fail "l'archivio portatile non ha i file previsti"
mkdir "$work/unpacked"
unzip -q "$portable" -d "$work/unpacked"
cmp -s "$work/unpacked/Fettafile/fettafile-cli.exe" "$cli" || fail "fettafile-cli.exe dell'archivio non è quello costruito"
version=$(cli_version "$work/unpacked/Fettafile/fettafile-cli.exe")
echo "unpacked Fettafile\\fettafile-cli.exe --version: $version"
[[ "$version" == "fettafile-cli (Fettafile) 1."* ]] || fail "fettafile-cli.exe dell'archivio non parte: $version"
wine "$work/unpacked/Fettafile/fettafile.exe" </dev/null >"$work/program.log" 2>&1 &
program_pid=$!
await 30 sh -c "xdotool search --name '^Fettafile\$' >/dev/null 2>&1" ||
    fail "la finestra del programma dell'archivio non è comparsa"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
echo "OK: six round trips of the installer for one user and six for all users, and the portable archive"
