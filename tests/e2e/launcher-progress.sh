#!/usr/bin/env bash
# The work's progress where the desktop shows it: during a split through the
# real window (Xvfb, openbox, xdotool), on a session bus of its own watched
# by dbus-monitor, the program sends com.canonical.Unity.LauncherEntry
# "Update" signals for application://fettafile.desktop, the progress shown
# and rising, then hidden once the split has ended. (The other real-window
# tests run without a session bus: there nothing is sent and nothing fails.)
#
#   launcher-progress.sh PROGRAM
set -euo pipefail
exec </dev/null

program=$(realpath "$1")

# shellcheck source=../support/x-session.sh
source "$(dirname "$0")/../support/x-session.sh"
make_work "${TMPDIR:-/tmp}/fettafile-launcher-XXXXXX"
private_environment

step "X server, window manager, session bus and its monitor"
start_x_server
start_window_manager
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$work/bus.address" 4>"$work/bus.pid"
pids+=("$(head -n1 "$work/bus.pid")")
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
dbus-monitor --session "type='signal',interface='com.canonical.Unity.LauncherEntry'" \
    >"$work/monitor.log" 2>&1 &
pids+=("$!")
# The monitor listens once a signal of the test's own shows in its log.
# shellcheck disable=SC2317  # called through await
probe_seen() {
    dbus-send --session --type=signal /prova com.canonical.Unity.LauncherEntry.Update \
        string:prova
    grep -q '"prova"' "$work/monitor.log"
}
await 10 probe_seen || fail "dbus-monitor non ascolta il bus: $(cat "$work/monitor.log")"

data="$work/dati"
mkdir -p "$data"
head -c $((128 << 20)) /dev/urandom >"$data/foto.zip"

step "split through the window"
start_program "$program"
await 30 find_main || fail "la finestra principale non è comparsa"
activate "$main" || fail "la finestra principale non ha il fuoco"
xdotool type --delay 10 "$data/foto.zip"
xdotool key Tab Tab Return  # "Suddividi"
await_box "Split?"
xdotool key Return  # "Sì", the default button
await_box "Fettafile"
xdotool key Return  # OK to the outcome box
await_main
[ -e "$data/foto.091" ] || fail "la suddivisione non è arrivata all'ultima parte"

step "the signals on the bus"
# One line for each Update of the program: "visible progress urgent".
signals=$(awk '
    /member=Update/ { if (n) print line; n = 0; ours = 0; line = "" }
    /string "application:\/\/fettafile.desktop"/ { ours = 1 }
    ours && /string "progress-visible"/ { key = "visible"; next }
    ours && /string "progress"/ { key = "progress"; next }
    ours && /string "urgent"/ { key = "urgent"; next }
    ours && /variant/ && key != "" { value[key] = $NF; key = "";
        if ("visible" in value && "progress" in value && "urgent" in value) {
            line = value["visible"] " " value["progress"] " " value["urgent"]; n = 1
            delete value
        }
    }
    END { if (n) print line }
' "$work/monitor.log")
echo "$signals" | sed 's/^/    /' >&2
count=$(grep -c . <<<"$signals" || true)
((count >= 3)) || fail "troppo pochi segnali Update: $count"
[ "$(head -n1 <<<"$signals" | cut -d' ' -f1)" = true ] ||
    fail "il primo segnale non mostra il progresso"
[ "$(tail -n1 <<<"$signals")" = "false 0 false" ] ||
    fail "l'ultimo segnale non nasconde il progresso: $(tail -n1 <<<"$signals")"
# While shown, the progress goes from 0 to 1 and never back; nothing is urgent
# in a split that succeeds.
grep '^true' <<<"$signals" | awk '
    $2 < 0 || $2 > 1 || $2 < last { bad = 1 } { last = $2 } $3 != "false" { bad = 1 }
    END { exit bad }
' || fail "il progresso mostrato non sale da 0 a 1"

quit_with_alt_f4
echo "OK"
