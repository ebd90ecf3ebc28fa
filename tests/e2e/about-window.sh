#!/usr/bin/env bash
# The About window in the real program, on its own X server (Xvfb) under the
# openbox window manager, driven with xdotool as a user would: opened from
# the "&?" menu as a fixed tool window (no taskbar button), brought to the
# front rather than doubled when chosen again, closed with Enter, and, once
# the main window has closed, keeping the program running until it is closed
# with Esc. Without an installed registry hive, Alt+S ("&System Info...")
# shows that the system information is not available.
#
#   about-window.sh PROGRAM SYSCONFDIR
set -euo pipefail
exec </dev/null

program=$(realpath "$1")
hive="$2/fettafile/registry.reg"
# shellcheck source=../support/x-session.sh
source "$(dirname "$0")/../support/x-session.sh"
make_work "${TMPDIR:-/tmp}/fettafile-about-XXXXXX"
private_environment

step "X server and window manager"
start_x_server
start_window_manager

step "program"
start_program "$program"
await 30 find_main || fail "la finestra principale non è comparsa"
activate "$main" || fail "la finestra principale non ha il fuoco"

# True when a message box titled "Fettafile" is the active window.
box_is() {
    local win
    win=$(xdotool getactivewindow 2>/dev/null) || return 1
    [ "$win" != "$main" ] && [ "$win" != "${about:-}" ] &&
        [ "$(xdotool getwindowname "$win" 2>/dev/null)" = "Fettafile" ]
}
about_windows() { xdotool search --onlyvisible --name '^Fettafile 1\.0$' 2>/dev/null || true; }
about_count_is() { [ "$(about_windows | wc -l)" -eq "$1" ]; }
# Chooses "&Informazioni su.." in the "&?" menu of the main window.
choose_about() {
    activate "$main" || fail "la finestra principale non ha il fuoco"
    xdotool key --clearmodifiers alt+question
    sleep 0.5
    xdotool key Return
}

step "open the About window"
choose_about
await 20 about_count_is 1 || fail "la finestra Informazioni non è comparsa"
about=$(about_windows)
await 20 active_is "$about" || fail "la finestra Informazioni non ha il fuoco"
type=$(xprop -id "$about" _NET_WM_WINDOW_TYPE)
grep -q _NET_WM_WINDOW_TYPE_UTILITY <<<"$type" || fail "non è una finestra strumento: $type"
actions=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS)
if grep -q -e _NET_WM_ACTION_RESIZE -e _NET_WM_ACTION_MAXIMIZE <<<"$actions"; then
    fail "la finestra si può ridimensionare: $actions"
fi
size=$(xwininfo -id "$about" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = "395x248" ] || fail "dimensioni $size invece di 395x248"

step "choose it again: the same window comes to the front"
choose_about
await 20 active_is "$about" || fail "la finestra Informazioni non è tornata davanti"
sleep 0.5
about_count_is 1 || fail "due finestre Informazioni"

if [ ! -e "$hive" ]; then
    step "Alt+S without a registry hive"
    xdotool key alt+s
    await 20 box_is || fail "nessun riquadro dopo Alt+S"
    xdotool key Return
    await 20 active_is "$about" ||
        fail "la finestra Informazioni non è tornata attiva (attiva: $(xdotool getactivewindow 2>/dev/null) $(xdotool getactivewindow getwindowname 2>/dev/null), principale $main)"
    about_count_is 1 || fail "la finestra Informazioni si è chiusa dopo il riquadro"
fi

step "Enter closes it; the program goes on"
xdotool key Return
await 20 about_count_is 0 || fail "Invio non ha chiuso la finestra Informazioni"
kill -0 "$program_pid" 2>/dev/null || fail "il programma è terminato"

step "close the main window while the About window is open"
choose_about
await 20 about_count_is 1 || fail "la finestra Informazioni non è ricomparsa"
about=$(about_windows)
activate "$main" || fail "la finestra principale non ha il fuoco"
xdotool key alt+F4
await 20 box_is || fail "nessuna domanda prima di chiudere"
xdotool key Return  # "Sì", the default button
main_gone() { ! xdotool search --onlyvisible --name '^Fettafile$' >/dev/null 2>&1; }
await 20 main_gone || fail "la finestra principale non si è chiusa"
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "il programma è terminato con la finestra Informazioni aperta"
about_count_is 1 || fail "la finestra Informazioni si è chiusa con la principale"

step "Esc closes the About window, and the program ends"
activate "$about" || fail "la finestra Informazioni non ha il fuoco"
xdotool key Escape
await 20 program_ended || fail "il programma non è terminato dopo l'ultima finestra"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "il programma è terminato con lo stato $status"
echo "OK"
