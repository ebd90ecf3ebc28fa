#!/usr/bin/env bash
# End-to-end test of the window started with a file, as the desktop's "Open
# with" starts it: the real program in its own X server (Xvfb) under openbox,
# given a path with spaces and accented letters on its command line. Without
# touching the field, "Suddividi" (reached with Tab, pressed with Enter) must
# cut that very file into parts of the preselected 1440 Kb next to it; then
# Alt+F4 and Yes end the program.
#
#   open-with.sh PROGRAM
set -euo pipefail
exec </dev/null

program=$(realpath "$1")

# shellcheck source=../support/x-session.sh
source "$(dirname "$0")/../support/x-session.sh"
make_work "${TMPDIR:-/tmp}/fettafile-open-with-XXXXXX"
private_environment

step "X server"
start_x_server

step "window manager on $DISPLAY"
start_window_manager

# 1440 Kb and 25440 bytes more: two parts.
data="$work/le mie foto è qui"
mkdir -p "$data"
file="$data/vacanze però.zip"
head -c $((1440 * 1024 + 25440)) /dev/urandom >"$file"
cp "$file" "$work/originale.zip"

step "program with the file on its command line"
start_program "$program" "$file"
await 30 find_main || fail "la finestra principale non è comparsa"
activate "$main" || fail "la finestra principale non ha il fuoco"

step "Suddividi, without touching the field"
# The focus starts in the file-name field; Tab reaches "..." and then
# "Suddividi".
xdotool key Tab Tab Return
await_box "Split?"
xdotool key Return  # "Sì", the default button
await_box "Fettafile"
xdotool key Return  # OK
await_main

step "check the parts"
for part in 000 001; do
    [ -f "$data/vacanze però.$part" ] || fail "manca la parte $part: $(ls "$data")"
done
[ ! -e "$data/vacanze però.002" ] || fail "una parte di troppo"
[ "$(stat -c %s "$data/vacanze però.000")" = $((16 + 1440 * 1024)) ] || fail "la parte 000 non è di 1440 Kb"
[ "$(head -c 16 "$data/vacanze però.000")" = "SPLITIT000002zip" ] || fail "intestazione della parte 000"
cmp -s <(tail -c +17 "$data/vacanze però.000"; tail -c +17 "$data/vacanze però.001") "$work/originale.zip" ||
    fail "il contenuto delle parti differisce dal file"
cmp -s "$file" "$work/originale.zip" || fail "il file suddiviso è cambiato"

step "Alt+F4, Sì"
quit_with_alt_f4
echo "OK"
