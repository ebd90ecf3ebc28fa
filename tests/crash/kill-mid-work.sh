#!/usr/bin/env bash
# Kills the real splitter and joiner, run as a process, at many moments of
# their work and looks at the folder after each kill: every file the user had
# must be whole, a killed split may leave only parts (the last one possibly
# cut short) and its hash file only whole, a killed join over an existing file leaves that file as it was
# or whole and new, a killed join without one leaves nothing under the joined
# name or the whole file, and nothing else may be left in the folder.
#
#   kill-mid-work.sh KIND PROGRAM
#
# KIND tells how PROGRAM takes its commands:
#   bench  PROGRAM split FILE KB   /  PROGRAM join FIRST_PART
#   cli    PROGRAM split --si FILE KB   /  PROGRAM join --si FIRST_PART
#
# The moments: strace kills the program on entering the Nth call of one
# system call (each call that writes, moves, flushes or opens, swept from the
# first call the work makes to the last), then a few kill -9 at random times
# from a real timer. Prints its figures and the first faults; fails when it
# found any. KILL_POINTS_PER_CALL (default 6) sets how many calls of each
# kind are killed.
set -euo pipefail

kind=${1:?kind: bench or cli}
program=$(realpath "${2:?program}")
command -v strace >/dev/null || { echo "strace mancante" >&2; exit 1; }

# Sets cmd to the command line that splits $2 in parts of $3 Kb (split) or
# joins from the first part $2 (join).
command_for() {
    case "$kind:$1" in
        bench:split) cmd=("$program" split "$2" "$3") ;;
        cli:split) cmd=("$program" split --si "$2" "$3") ;;
        bench:join) cmd=("$program" join "$2") ;;
        cli:join) cmd=("$program" join --si "$2") ;;
        *) echo "tipo sconosciuto: $kind" >&2; exit 2 ;;
    esac
}

# The calls a kill comes just before. Each has its own count in strace.
calls=(openat read write pwrite64 splice copy_file_range fallocate ftruncate fchmod
       fchown fsync fdatasync sync_file_range close rename renameat renameat2 linkat unlink
       unlinkat)
max_points=${KILL_POINTS_PER_CALL:-6}

root=$(mktemp -d /tmp/fettafile-kill-XXXXXX)
# shellcheck source=../support/cleanup.sh
source "$(dirname "$0")/../support/cleanup.sh"
trap 'remove_temporary "$root"' EXIT
ref=$root/ref
work=$root/work
mkdir -p "$ref"

scenario=riferimento moment=-
kills=0 moments=0 checked=0 strays=0 partial_outputs=0 random_kills=0 faults=0 named_copies=0
fail() {
    faults=$((faults + 1))
    if [ "$faults" -le 10 ]; then
        echo "GUASTO ($scenario, $moment): $*" >&2
        [ "$faults" -gt 1 ] || ls -la "$work" >&2 || true
    fi
}

# The reference: a 200 KiB file cut into 16 Kb parts by the program itself,
# with its hash file, its parts checked against the file they came from
# (payload after the 16-byte header).
head -c 204800 /dev/urandom >"$ref/dati.bin"
cp "$ref/dati.bin" "$root/originale"
command_for split "$ref/dati.bin" 16
"${cmd[@]}" >/dev/null 2>&1 || { echo "la suddivisione di riferimento non riesce" >&2; exit 1; }
parts=()
for p in "$ref"/dati.[0-9][0-9][0-9]; do parts+=("$(basename "$p")"); done
[ ${#parts[@]} -eq 13 ] || { echo "attese 13 parti, trovate ${#parts[@]}" >&2; exit 1; }
[ -s "$ref/dati.000.sha256" ] || { echo "manca il file degli hash di riferimento" >&2; exit 1; }
for p in "${parts[@]}"; do tail -c +17 "$ref/$p"; done | cmp -s - "$root/originale" ||
    { echo "le parti di riferimento non ricompongono il file" >&2; exit 1; }
rm "$ref/dati.bin"
(cd "$ref" && cat "${parts[@]}") >"$root/parti"
head -c 5000 /dev/urandom >"$root/vecchio"  # the file a join replaces

# Fresh folders for each run.
setup() {
    rm -rf "$work"
    mkdir "$work"
    case "$scenario" in
        split) cp "$root/originale" "$work/dati.bin" ;;
        join-over) cp "$ref"/dati.* "$work/"; cp "$root/vecchio" "$work/dati.bin" ;;
        join-fresh) cp "$ref"/dati.* "$work/" ;;
    esac
}
case_command() {
    case "$scenario" in
        split) command_for split "$work/dati.bin" 16 ;;
        *) command_for join "$work/dati.000" ;;
    esac
}

same() { checked=$((checked + 1)); cmp -s "$1" "$2"; }
# True when file $1 is the first bytes of $2.
prefix_of() {
    checked=$((checked + 1))
    local n
    n=$(stat -c %s "$1")
    [ "$n" -le "$(stat -c %s "$2")" ] && cmp -s -n "$n" "$1" "$2"
}

check() {
    local name
    for name in $(ls -A "$work"); do
        case "$name" in
            dati.bin) ;;
            dati.[0-9][0-9][0-9]) [ -e "$ref/$name" ] || { strays=$((strays + 1)); fail "file estraneo $name"; } ;;
            # Written whole under no name, then named: never cut short.
            dati.000.sha256) same "$work/$name" "$ref/$name" || fail "file degli hash non intero" ;;
            # The one moment no file system closes: the new file, complete and
            # flushed, has its hidden name and the old file is still in place.
            # The system has no call that names a file over another in one
            # step. Whole, it is allowed; anything less is a stray.
            .dati.bin.fettafile-*)
                if [ "$scenario" = join-over ] && same "$work/$name" "$root/originale" &&
                    same "$work/dati.bin" "$root/vecchio"; then
                    named_copies=$((named_copies + 1))
                else
                    strays=$((strays + 1)); fail "file estraneo $name"
                fi ;;
            *) strays=$((strays + 1)); fail "file estraneo $name" ;;
        esac
    done
    case "$scenario" in
        split)
            same "$work/dati.bin" "$root/originale" || fail "il file da suddividere è cambiato"
            local i last=-1
            for i in "${!parts[@]}"; do [ -e "$work/${parts[i]}" ] && last=$i; done
            for ((i = 0; i <= last; i++)); do
                [ -e "$work/${parts[i]}" ] || fail "manca ${parts[i]} prima di ${parts[last]}"
                if [ "$i" -lt "$last" ]; then
                    same "$work/${parts[i]}" "$ref/${parts[i]}" || fail "${parts[i]} diversa"
                else
                    prefix_of "$work/${parts[i]}" "$ref/${parts[i]}" || fail "${parts[i]} non è un inizio della parte"
                fi
            done ;;
        join-*)
            checked=$((checked + ${#parts[@]}))
            (cd "$work" && cat "${parts[@]}") | cmp -s - "$root/parti" || fail "una parte è cambiata"
            if [ "$scenario" = join-over ]; then
                same "$work/dati.bin" "$root/vecchio" || same "$work/dati.bin" "$root/originale" ||
                    fail "dati.bin non è né il vecchio file né quello ricomposto"
            elif [ -e "$work/dati.bin" ]; then
                # A fresh join is named only when complete.
                same "$work/dati.bin" "$root/originale" || {
                    partial_outputs=$((partial_outputs + 1))
                    fail "dati.bin è un file ricomposto a metà"
                }
            fi ;;
    esac
}

for scenario in split join-over join-fresh; do
    # How often each call is made, and which of them come after the start of
    # the work (the first call naming the folder): the loader's come before.
    moment="prova"
    case_command
    setup
    strace -f -qq -o "$root/trace" -e trace="$(IFS=,; echo "${calls[*]}")" "${cmd[@]}" \
        >/dev/null 2>&1 || fail "il lavoro senza interruzioni non riesce"
    check
    start=$(grep -n -m1 -F "$work" "$root/trace" | cut -d: -f1)
    swept=""
    for call in "${calls[@]}"; do
        # strace counts each thread's calls on its own, and the program
        # flushes on a thread of its own: a moment is the Nth call of any
        # thread, up to the count of the thread that makes the most.
        total=$({ grep -E "^[0-9]+ +$call\(" "$root/trace" || true; } |
            awk '{n[$1]++} END {m = 0; for (t in n) if (n[t] > m) m = n[t]; print m}')
        before=$(head -n $((start - 1)) "$root/trace" | grep -cE "^[0-9]+ +$call\(" || true)
        [ "$total" -gt "$before" ] || continue
        first=$((before + 1))
        span=$((total - first + 1))
        points=$((span < max_points ? span : max_points))
        swept="$swept $call:$points/$span"
        # Evenly over the calls, the first and the last included.
        for ((k = 0; k < points; k++)); do
            n=$((points > 1 ? first + k * (span - 1) / (points - 1) : first))
            moment="$call n.$n"
            setup
            status=0
            # In a subshell of its own, so that the shell's note of the kill
            # goes nowhere.
            (strace -f -qq -o /dev/null -e inject="$call":signal=SIGKILL:when="$n" "${cmd[@]}" \
                >/dev/null 2>&1; exit $?) 2>/dev/null || status=$?
            moments=$((moments + 1))
            if [ "$status" -eq 137 ]; then
                kills=$((kills + 1))
            else
                fail "non interrotto (stato $status)"
            fi
            check
        done
    done

    # The calls swept: how many of each were killed, of how many made.
    echo "$scenario:$swept"

    # Kills from a real timer at random times. Each copy call is held back
    # 2 ms so that the work lasts long enough for a timer to land inside it.
    for ((r = 0; r < 6; r++)); do
        delay_us=$(( (RANDOM * 32768 + RANDOM) % 80000 ))
        moment="kill -9 dopo ${delay_us} µs"
        setup
        strace -f -qq -o /dev/null -e inject=splice,copy_file_range,write:delay_enter=2000 \
            "${cmd[@]}" >/dev/null 2>&1 &
        tracer=$!
        sleep "$(printf '0.%06d' "$delay_us")"
        # The program is the tracer's one child.
        child=$(pgrep -P "$tracer" || true)
        if [ -n "$child" ] && kill -9 "$child" 2>/dev/null; then
            random_kills=$((random_kills + 1))
        fi
        wait "$tracer" 2>/dev/null || true
        check
    done
done

echo "kill-mid-work: $kills uccisioni con strace in $moments momenti, $random_kills kill -9 a tempo" \
     "andati a segno, $checked confronti di file, $strays file estranei," \
     "$partial_outputs file ricomposti a metà (senza file preesistente)," \
     "$named_copies file nuovi interi col nome nascosto (uccisi tra il nome e lo scambio), $faults guasti"
[ "$faults" -eq 0 ]
