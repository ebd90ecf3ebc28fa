#!/usr/bin/env bash
# The real Windows window under Wine on an X server of its own (Xvfb), in a
# Wine desktop window, driven from the keyboard with xdotool: a file named
# on the command line ("Open with") is split at a size typed into the list,
# its boxes answered, then its first part is typed into the field and
# joined back; the About window opens from the "&?" menu; closing asks.
#   tests/ui/win32/window-split-and-join.sh PROGRAM.exe
# FETTAFILE_SCREENSHOTS=FOLDER saves the pictures of the window, the About
# window and the question there. Uses WINEPREFIX when set, else a prefix of
# its own.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../support/x-session.sh
source "$here/../../support/x-session.sh"
shots=${FETTAFILE_SCREENSHOTS:-}
[ -z "$shots" ] || shots=$(mkdir -p "$shots" && cd "$shots" && pwd)

make_work /tmp/fettafile-wine-e2e-XXXXXX
use_wine_that_starts "$work/wine-loader" || exit 1
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX=$work/prefix
    wineboot -i </dev/null >"$work/wineboot.log" 2>&1
fi
start_x_server 1024x768x24

desktop=fettafile-e2e
shot() {
    [ -n "$shots" ] || return 0
    local id
    id=$(xdotool search --name "^$desktop - " | head -n1)
    import -window "$id" "$shots/$1"
}
keys() {
    xdotool key --delay 60 "$@"
    sleep 0.4
}

data=$work/dati
mkdir -p "$data"
head -c 70000 /dev/urandom >"$data/foto.zip"
cp "$data/foto.zip" "$work/originale.zip"
windows_path=$(winepath -w "$data/foto.zip")
first_part=$(winepath -w "$data/foto.000")

step "program, with the file on its command line"
wine explorer "/desktop=$desktop,640x480" "$program" "$windows_path" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
await 60 sh -c "xdotool search --name '^$desktop - ' >/dev/null 2>&1" ||
    fail "il desktop di Wine non è comparso"
sleep 3
desktop_window=$(xdotool search --name "^$desktop - " | head -n1)
xdotool windowfocus "$desktop_window" 2>/dev/null || true
# A click on the main window's title bar, at the top of the centred window,
# makes it the active window of Wine's desktop.
xdotool mousemove --window "$desktop_window" 300 162 click 1
sleep 0.5
# The click leaves the focus where the window had it: in Text1.
shot fettafile-windows-finestra.png

step "split at a typed size"
# Text1 has the focus: Tab goes to "...", "Suddividi", "Unisci", the list.
keys Tab Tab Tab Tab ctrl+a
xdotool type --delay 60 "64 Kb"
keys shift+Tab shift+Tab space
sleep 1
shot fettafile-windows-domanda.png
keys Return # "Suddivido il file?" Yes
await 20 test -s "$data/foto.001" || fail "le parti non sono state scritte"
sleep 1
keys Return # the success box
[ "$(stat -c %s "$data/foto.000")" = $((16 + 65536)) ] || fail "foto.000 ha la dimensione sbagliata"
[ "$(stat -c %s "$data/foto.001")" = $((16 + 70000 - 65536)) ] ||
    fail "foto.001 ha la dimensione sbagliata"

step "join from the first part typed into the field"
rm "$data/foto.zip"
# "Suddividi" has the focus again.
keys shift+Tab shift+Tab ctrl+a
xdotool type --delay 30 "$first_part"
keys Tab Tab Tab space
sleep 1
# No is this question's default button: Left moves to Yes.
keys Left Return # "Ricompongo il file?" Yes
await 20 test -s "$data/foto.zip" || fail "il file non è stato ricomposto"
sleep 1
keys Return # the success box
cmp -s "$data/foto.zip" "$work/originale.zip" || fail "il file ricomposto è diverso"

step "About window from the menu"
keys F10 Right Down Return
sleep 1
shot fettafile-windows-informazioni.png
keys Escape

step "closing asks"
keys alt+F4
sleep 1
keys Tab Return # No: the window stays
kill -0 "$program_pid" 2>/dev/null || fail "la finestra si è chiusa rispondendo No"
keys alt+F4
sleep 1
keys Return # Yes
await 20 program_ended || fail "il programma non è terminato"
echo "OK: split, join, About and closing through the real window under Wine"
