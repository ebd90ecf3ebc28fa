#!/usr/bin/env bash
# End-to-end test of Fettafile's window: starts its own X server (Xvfb) on a
# free display with the openbox window manager, runs the real program and
# drives it with xdotool through the keyboard and the mouse, as a user would:
# types a path, chooses a size, presses "Suddividi", answers the real message
# boxes, checks the parts on disk, joins them from the "File" menu, checks the
# joined file byte for byte, presses each button with Enter while it has the
# focus, and closes the window with Alt+F4, answering No and then Yes to the
# close question.
#
#   split-and-join.sh PROGRAM
#
# With FETTAFILE_SCREENSHOTS=<folder> it also saves pictures of the main
# window and of a message box there.
set -euo pipefail
exec </dev/null

program=$(realpath "$1")
shots=${FETTAFILE_SCREENSHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots" && shots=$(realpath "$shots")

# shellcheck source=../support/x-session.sh
source "$(dirname "$0")/../support/x-session.sh"
make_work "${TMPDIR:-/tmp}/fettafile-e2e-XXXXXX"
private_environment

step "X server"
start_x_server

step "window manager on $DISPLAY"
start_window_manager

# The file to split: 70000 bytes of varied content, with a three-letter
# extension, in a folder whose name has spaces. (Accented letters stay out:
# xdotool types them by remapping a key on the fly, which races with the
# program reading the keyboard map.)
data="$work/dati/i miei file"
mkdir -p "$data"
head -c 70000 /dev/urandom >"$data/foto.zip"
cp "$data/foto.zip" "$work/originale.zip"

step "program"
start_program "$program"
await 30 find_main || fail "la finestra principale non è comparsa"
await 20 active_is "$main" || xdotool windowactivate --sync "$main"
await 20 active_is "$main" || fail "la finestra principale non ha il fuoco"

# xwininfo tells where the client area lies on the screen (xdotool's own
# geometry adds the frame's offset once more under a reparenting manager).
geometry=$(xwininfo -id "$main")
win_x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")
win_y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")
WIDTH=$(awk '/^ *Width:/ {print $NF}' <<<"$geometry")
HEIGHT=$(awk '/^ *Height:/ {print $NF}' <<<"$geometry")
# The client area is 232 x 134 pixels below the menu bar.
menu_height=$((HEIGHT - 134))
((menu_height > 0 && menu_height < 60)) || fail "geometria inattesa: ${WIDTH}x${HEIGHT}"
# Clicks the point (x, y) of the client area.
click() {
    xdotool mousemove --sync $((win_x + $1)) $((win_y + menu_height + $2)) click 1
}

shot() {
    [ -n "$shots" ] || return 0
    sleep 0.5
    import -window root -crop "$2" +repage "$shots/$1.png"
}

step "type the path and choose 64 Kb"
# The focus starts in the file-name field.
xdotool type --delay 10 "$data/foto.zip"
# Shift+Tab from the field reaches the size list; its popup shows the nine
# entries, from "1440 Kb" up to "64 Kb" are six steps.
xdotool key shift+Tab
xdotool key alt+Down
sleep 0.5
xdotool key Up Up Up Up Up Up Return
sleep 0.3
shot fettafile-finestra "$((WIDTH + 40))x$((HEIGHT + 60))+$((win_x - 20))+$((win_y - 40))"

step "Suddividi"
click $((8 + 55)) $((101 + 13))
await_box "Split?"
shot fettafile-domanda "$((WIDTH + 200))x$((HEIGHT + 100))+$((win_x - 100))+$((win_y - 40))"
xdotool key Return  # "Sì", the default button
await_box "Fettafile"
xdotool key Return  # OK
await_main

step "check the parts"
[ -f "$data/foto.000" ] && [ -f "$data/foto.001" ] || fail "parti mancanti: $(ls "$data")"
[ ! -e "$data/foto.002" ] || fail "una parte di troppo"
[ "$(stat -c %s "$data/foto.000")" = $((16 + 65536)) ] || fail "foto.000 di grandezza errata"
[ "$(stat -c %s "$data/foto.001")" = $((16 + 70000 - 65536)) ] || fail "foto.001 di grandezza errata"
[ "$(head -c 16 "$data/foto.000")" = "SPLITIT000002zip" ] || fail "intestazione di foto.000"
[ "$(head -c 16 "$data/foto.001")" = "SPLITIT001002zip" ] || fail "intestazione di foto.001"
cmp -s <(tail -c +17 "$data/foto.000"; tail -c +17 "$data/foto.001") "$work/originale.zip" ||
    fail "il contenuto delle parti differisce dal file"

step "join from the File menu"
rm "$data/foto.zip"
click 100 26  # into the file-name field
xdotool key ctrl+a
xdotool type --delay 10 "$data/foto.000"
# Alt+F opens "File" on its first entry; "Unisci" is the third.
xdotool key alt+f
sleep 0.5
xdotool key Down Down Return
await_box "Ricomponi"
# "No" is the default button of this question: Tab moves to "Sì".
xdotool key Tab space
await_box "Fettafile"
xdotool key Return
await_main
cmp "$data/foto.zip" "$work/originale.zip" || fail "il file ricomposto differisce dall'originale"

step "Enter on the focused buttons"
# Enter in the file-name field starts nothing: no button is the default.
click 100 26
xdotool key Return
sleep 0.5
[ "$(xdotool getactivewindow)" = "$main" ] || fail "Invio nel campo ha aperto una finestra"
# Tab from the field visits "...", "Suddividi" and "Unisci"; Enter (or the
# keypad's Enter) presses the one with the focus.
xdotool key Tab Return  # "..."
await_box "Seleziona un file"
xdotool key Escape
await_main
xdotool key Tab KP_Enter  # "Suddividi"
await_box "Split?"
xdotool key Escape  # No
await_box "Fettafile"
xdotool key Return
await_main
xdotool key Tab Return  # "Unisci"
await_box "Ricomponi"
xdotool key Escape  # No
await_box "Fettafile"
xdotool key Return
await_main

step "Alt+F4, No"
xdotool key alt+F4
await_box "Fettafile"
xdotool key Tab space  # "No"
await_main
kill -0 "$program_pid" 2>/dev/null || fail "il programma è terminato dopo No"
xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$main" || fail "la finestra è sparita dopo No"

step "Alt+F4, Sì"
quit_with_alt_f4
echo "OK"
