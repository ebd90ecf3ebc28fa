#!/bin/sh
# The manual pages against the program they describe: the exit statuses,
# the header's bytes, the most parts and the naming examples they state are
# what fettafile-cli does.
#   man-pages.sh CLI_PAGE WINDOW_PAGE FETTAFILE_CLI
set -eu
cli_page=$1 window_page=$2 cli=$3
failed=0
fail() { echo "FALLITO: $*"; failed=1; }

# Plain text: no bold or underline, no hyphenation, one line per paragraph.
render() { groff -k -man -Tutf8 -P-cbou -rHY=0 -rLL=1000n "$1"; }
cli_text=$(render "$cli_page")
window_text=$(render "$window_page")

work=$(mktemp -d)
# shellcheck source=../support/cleanup.sh
. "$(dirname "$0")/../support/cleanup.sh"
trap 'remove_temporary "$work"' EXIT
cd "$work"
status() { set +e; "$cli" "$@" >/dev/null 2>&1 </dev/null; echo $?; set -e; }

# --- Exit statuses: the page's list, each status as the program gives it.
statuses=$(printf '%s\n' "$cli_text" | sed -n '/^STATO DI USCITA/,/^[A-Z]/p' |
    sed -n 's/^       \([0-9][0-9]*\)  .*/\1/p' | tr '\n' ' ')
[ "$statuses" = "0 1 2 130 " ] || fail "stati di uscita nella pagina: $statuses"
entry() { printf '%s\n' "$cli_text" | sed -n "s/^       $1  *//p"; }
head -c 100000 /dev/zero > dati.bin
[ "$(status --version)" = 0 ] || fail "--version non esce con 0"
s=$(status suddividi --si dati.bin 1,5)
[ "$s" = 1 ] || fail "una grandezza non valida esce con $s"
entry "$s" | grep -q "grandezza" || fail "lo stato $s non parla della grandezza non valida"
s=$(status taglia dati.bin)
[ "$s" = 2 ] || fail "un comando sconosciuto esce con $s"
entry "$s" | grep -q "Comando" || fail "lo stato $s non parla del comando"
entry 130 | grep -q "Ctrl-C" || fail "lo stato 130 non parla di Ctrl-C"
"$cli" --help | grep -q "130 interrotto" || fail "--help non dice lo stato 130"

# --- The header: every part is its payload plus the header's bytes.
"$cli" suddividi --si dati.bin 16 >/dev/null 2>&1 || fail "la suddivisione di prova non riesce"
header=$(( $(stat -c %s dati.000) - 16384 ))
[ "$header" = 16 ] || fail "un'intestazione di $header byte"
for text in "$cli_text" "$window_text"; do
    printf '%s\n' "$text" | grep -q "intestazione di $header byte" ||
        fail "una pagina non dice l'intestazione di $header byte"
done
printf '%s\n' "$cli_text" | grep -q "32768 + $header = $((32768 + header)) byte" ||
    fail "l'esempio di 32 Kb non somma l'intestazione"

# --- The most parts: the program's limit is the pages' number.
truncate -s $((999 * 16384)) troppo.bin
truncate -s $((999 * 16384 - 1)) quasi.bin
message=$("$cli" suddividi --si troppo.bin 16 2>&1 </dev/null || true)
most=$(printf '%s\n' "$message" | sed -n 's/.*ma il massimo è \([0-9]*\)\..*/\1/p')
[ "$most" = 999 ] || fail "il programma rifiuta oltre $most parti: $message"
[ "$(status suddividi --si quasi.bin 16)" = 0 ] || fail "999 parti sono rifiutate"
[ -f quasi.998 ] || fail "manca la parte 998"
printf '%s\n' "$cli_text" | grep -q "più di $most parti" || fail "fettafile-cli(1) non dice $most"
printf '%s\n' "$window_text" | grep -q "massimo $most parti" || fail "fettafile(1) non dice $most"

# --- The naming examples: "NAME dà PART" is what a split writes.
pairs=$(printf '%s\n' "$cli_text" | grep -o '[^ ]* dà [^ ,;)]*' | sed 's/\.$//')
[ -n "$pairs" ] || fail "nessun esempio di nome"
printf '%s\n' "$pairs" | while read -r name _ part; do
    [ -n "$part" ] || continue
    mkdir -p nomi && cd nomi
    head -c 40000 /dev/zero > "$name"
    "$cli" suddividi --si "$name" 16 >/dev/null 2>&1 || echo "FALLITO: $name non si suddivide"
    [ -f "$part" ] || echo "FALLITO: $name non dà $part"
    cd .. && rm -rf nomi
done | grep . && failed=1

[ "$failed" = 0 ] && echo "pagine e programma concordano"
exit "$failed"
