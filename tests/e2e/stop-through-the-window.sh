#!/usr/bin/env bash
# End-to-end test of stopping a split and a join from the window: the real
# program on its own X server (Xvfb) under openbox, driven with xdotool as a
# user would. While the work copies, Esc asks "Interrompo l'operazione?" (No
# is the default button) and the work waits for the answer:
#   - a split stopped with Sì leaves the folder as it was before the command;
#   - a split let go on with No ends with every part whole;
#   - a join stopped with Sì leaves neither the joined file nor a hidden one;
#   - a join let go on with No ends with the file as it was before the split.
# Then Alt+F4 and Sì end the program.
#
#   stop-through-the-window.sh PROGRAM CLI
#
# CLI is fettafile-cli, which checks the parts the window has written.
set -euo pipefail
exec </dev/null

program=$(realpath "$1")
cli=$(realpath "$2")

# shellcheck source=../support/x-session.sh
source "$(dirname "$0")/../support/x-session.sh"
make_work "${TMPDIR:-/tmp}/fettafile-stop-XXXXXX"
private_environment

step "X server and window manager"
start_x_server
start_window_manager

# The file must be big enough that the work is still copying when Esc comes,
# a moment after the answer to the program's own question: 512 MiB take
# about two seconds to split or to join on a fast disk, and the question
# comes before the split has written 30 of its parts. In parts of 1440 Kb
# (the entry the list shows at the start) they make 365 parts, foto.000 to
# foto.364.
data="$work/dati"
mkdir -p "$data"
head -c $((512 << 20)) /dev/urandom >"$data/foto.zip"
last_part="$data/foto.364"

# Everything in the folder, hidden files included: name, type, length and
# time of the last change.
listing() { (cd "$data" && find . -mindepth 1 -printf '%P %y %s %T@\n' | LC_ALL=C sort); }
parts_on_disk() { find "$data" -maxdepth 1 -name 'foto.[0-9][0-9][0-9]' | wc -l; }
bytes_in_parts() {
    find "$data" -maxdepth 1 -name 'foto.[0-9][0-9][0-9]' -printf '%s\n' | awk '{n += $1} END {print n + 0}'
}

# True once the window `question` is no longer on screen.
question=""
question_gone() { ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$question"; }

# Esc in the main window while the work runs: waits for the stop question
# and sets `question`.
press_esc() {
    await_main
    xdotool key Escape
    await_box "Fettafile"
    question=$box
}
# Answers the stop question with KEYS, then waits for the work's outcome box
# (titled "Fettafile" as well) and closes it with OK.
answer_stop() {
    xdotool key "$@"
    await 60 question_gone || fail "la domanda di interruzione è rimasta sullo schermo"
    await_box "Fettafile"
    xdotool key Return  # OK
    await_main
}

step "program"
start_program "$program"
await 30 find_main || fail "la finestra principale non è comparsa"
activate "$main" || fail "la finestra principale non ha il fuoco"

step "split, Esc, Sì: the folder as before"
before=$(listing)
# The focus starts in the file-name field; Tab reaches "..." and then
# "Suddividi", which keeps the focus when the work has ended.
xdotool type --delay 10 "$data/foto.zip"
xdotool key Tab Tab Return
await_box "Split?"
xdotool key Return  # "Sì", the default button
press_esc
# The last part not there yet shows that the question came while the split
# was copying.
[ ! -e "$last_part" ] || fail "la suddivisione era già alla fine alla domanda"
# The work waits at its next stop point while the question is on screen: in
# a second it adds at most the rest of the run it was copying (1 MiB) and the
# next part's header, where it would otherwise copy hundreds of MiB.
held=$(bytes_in_parts)
sleep 1
grew=$(($(bytes_in_parts) - held))
echo "    domanda con $(parts_on_disk) parti su 365; poi $grew byte in un secondo" >&2
((grew <= 2 << 20)) || fail "la suddivisione è andata avanti con la domanda sullo schermo: $grew byte"
answer_stop Tab space  # "No" has the focus: Tab moves it to "Sì"
after=$(listing)
[ "$after" = "$before" ] ||
    fail "la cartella è cambiata: $(diff <(echo "$before") <(echo "$after") || true)"

step "split, Esc, No: the parts whole"
xdotool key Return  # "Suddividi" again, with the same file
await_box "Split?"
xdotool key Return
press_esc
[ ! -e "$last_part" ] || fail "la suddivisione era già alla fine alla domanda"
answer_stop Return  # "No", the default button
[ "$(parts_on_disk)" -eq 365 ] || fail "$(parts_on_disk) parti invece di 365"
[ -f "$data/foto.000.sha256" ] || fail "manca foto.000.sha256"
# The parts after their 16-byte headers, in their order, are the file byte for
# byte, and they match the hashes the split wrote beside them.
parts=("$data"/foto.[0-9][0-9][0-9])
cmp <(tail -q -c +17 "${parts[@]}") "$data/foto.zip" ||
    fail "il contenuto delle parti differisce dal file"
"$cli" verifica "$data/foto.000" >"$work/verifica.log" 2>&1 ||
    fail "verifica delle parti: $(tail -n 3 "$work/verifica.log")"

step "join, Esc, Sì: no file left"
# The file goes aside, where the join cannot see it.
mv "$data/foto.zip" "$work/originale.zip"
before=$(listing)
# From "Suddividi" back to the field, then on to "Unisci".
xdotool key shift+Tab shift+Tab ctrl+a
xdotool type --delay 10 "$data/foto.000"
xdotool key Tab Tab Tab Return
await_box "Ricomponi"
xdotool key Tab space  # "No" is the default: Tab moves to "Sì"
press_esc
[ ! -e "$data/foto.zip" ] || fail "l'unione era già alla fine alla domanda"
answer_stop Tab space  # "Sì"
after=$(listing)
[ "$after" = "$before" ] ||
    fail "la cartella è cambiata: $(diff <(echo "$before") <(echo "$after") || true)"

step "join, Esc, No: the file whole"
xdotool key Return  # "Unisci" again
await_box "Ricomponi"
xdotool key Tab space
press_esc
[ ! -e "$data/foto.zip" ] || fail "l'unione era già alla fine alla domanda"
answer_stop Return  # "No"
cmp "$data/foto.zip" "$work/originale.zip" || fail "il file ricomposto differisce dall'originale"

step "Alt+F4, Sì"
quit_with_alt_f4
echo "OK"
