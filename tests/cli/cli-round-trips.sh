#!/usr/bin/env bash
# fettafile-cli.exe under Wine against the Linux fettafile-cli on the same
# files: the same parts, byte for byte, at the lengths where a part or the
# last part changes; the join gives the file back, over the file still there
# and where it is gone; and the same texts and exit statuses, refusals
# included. Standard input is no console and standard error a file, so
# neither program asks or draws a progress line.
#   cli-round-trips.sh LINUX_CLI WINDOWS_CLI
set -euo pipefail
linux=$1
windows=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/fettafile-cli-win-XXXXXX")
# shellcheck source=../support/cleanup.sh
source "$(dirname "$0")/../support/cleanup.sh"
trap 'remove_temporary "$work"' EXIT
failures=0
fail() {
    echo "FALLITO: $*" >&2
    failures=$((failures + 1))
}

kb16=16384
head -c $((1440 * 1024 * 2 + 1)) /dev/urandom >"$work/pool"

# run SIDE FOLDER ARGS...: the program of SIDE (linux or windows) in FOLDER,
# its status in FOLDER.status and its two outputs in FOLDER.out, FOLDER.err.
run() {
    local side=$1 folder=$2 status=0
    shift 2
    if [ "$side" = linux ]; then
        (cd "$folder" && "$linux" "$@" </dev/null >"$folder.out" 2>"$folder.err") || status=$?
    else
        (cd "$folder" && wine "$windows" "$@" </dev/null >"$folder.out" 2>"$folder.err") ||
            status=$?
    fi
    echo "$status" >"$folder.status"
}

# same NAME: both sides answered alike.
same() {
    local name=$1 what
    for what in status out err; do
        cmp -s "$work/linux.$what" "$work/windows.$what" ||
            fail "$name: $what diverso: linux «$(cat "$work/linux.$what")» windows «$(cat "$work/windows.$what")»"
    done
}

# same_files NAME: both folders hold the same files, byte for byte.
same_files() {
    local name=$1 file
    if [ "$(cd "$work/linux" && ls -A)" != "$(cd "$work/windows" && ls -A)" ]; then
        fail "$name: file diversi: $(cd "$work/linux" && ls -A | tr '\n' ' ')/ $(cd "$work/windows" && ls -A | tr '\n' ' ')"
        return
    fi
    for file in "$work/linux"/*; do
        cmp -s "$file" "$work/windows/${file##*/}" || fail "$name: ${file##*/} diverso"
    done
}

fresh() {
    rm -rf "$work/linux" "$work/windows"
    mkdir "$work/linux" "$work/windows"
}

# round_trip NAME FILE LENGTH [KB]: split on both sides, compare, then join
# on both sides, over the split file (still there) and into a fresh name.
round_trip() {
    local name=$1 file=$2 length=$3 size=("${@:4}") side first
    fresh
    for side in linux windows; do
        head -c "$length" "$work/pool" >"$work/$side/$file"
        run $side "$work/$side" suddividi --si "$file" "${size[@]}"
    done
    same "$name suddividi"
    same_files "$name suddividi"
    [ "$(cat "$work/windows.status")" = 0 ] || fail "$name: suddividi non riuscito"
    first="${file%???}000"
    for side in linux windows; do
        run $side "$work/$side" unisci --si "$first"
    done
    same "$name unisci sopra il file"
    same_files "$name unisci sopra il file"
    cmp -s "$work/windows/$file" <(head -c "$length" "$work/pool") ||
        fail "$name: il file ricomposto non è l'originale"
    for side in linux windows; do
        rm "$work/$side/$file"
        run $side "$work/$side" unisci --si "$first"
    done
    same "$name unisci"
    same_files "$name unisci"
    echo "ok $name ($length byte, $(find "$work/windows" -name '*.[0-9][0-9][0-9]' | wc -l) parti)"
}

round_trip OneBytePastAPart dati.bin $((kb16 + 1)) 16
round_trip LastPartFull dati.bin $((2 * kb16 - 16)) 16
round_trip LastPartFifteenShort dati.bin $((2 * kb16 - 31)) "16kb"
round_trip LastPartOneShort dati.bin $((2 * kb16 - 17)) "16 Kb"
round_trip LastPartOneOver dati.bin $((2 * kb16 - 15)) 16
round_trip SeveralPartsAndAChunkCut dati.bin $((5 * kb16 + 10240 * 3 + 7)) 16
round_trip DefaultSize dati.bin $((1440 * 1024 * 2 + 1))
# A name outside any one code page, whose last three characters (the header's
# tail) are accented.
round_trip NameOutsideTheCodePage 'foto-日本-ğ.zìp' $((3 * kb16 + 5)) 16

# refuse NAME ARGS...: the same refusal on both sides, and no file changed.
refuse() {
    local name=$1 side
    shift
    fresh
    for side in linux windows; do
        head -c $((3 * kb16)) "$work/pool" >"$work/$side/grande.bin"
        head -c $kb16 "$work/pool" >"$work/$side/piccolo.bin"
        head -c $((3 * kb16)) "$work/pool" >"$work/$side/finto.000"
        run $side "$work/$side" "$@"
    done
    same "$name"
    same_files "$name"
    [ "$(cat "$work/windows.status")" != 0 ] || fail "$name: riuscito"
    echo "ok $name"
}

refuse NoAnswerWithoutAConsole suddividi grande.bin 16
refuse MissingFile unisci --si manca.000
refuse SmallerThanAPart suddividi --si piccolo.bin 16
refuse NotAPart unisci --si finto.000
refuse SizeBelowSixteen suddividi --si grande.bin 15
refuse UnknownOption suddividi --yes grande.bin

# A part that is the joined file itself, through a hard link: refused, and
# the part stays whole.
fresh
for side in linux windows; do
    head -c $((3 * kb16)) "$work/pool" >"$work/$side/dati.bin"
    run $side "$work/$side" suddividi --si dati.bin 16
    rm "$work/$side/dati.bin"
    ln "$work/$side/dati.001" "$work/$side/dati.bin"
    run $side "$work/$side" unisci --si dati.000
done
same PartIsTheOutput
same_files PartIsTheOutput
[ "$(cat "$work/windows.status")" != 0 ] || fail "PartIsTheOutput: riuscito"
echo "ok PartIsTheOutput"

if [ "$failures" -gt 0 ]; then
    echo "$failures confronti falliti" >&2
    exit 1
fi
echo "fettafile-cli.exe e fettafile-cli: stessi file, stessi testi, stessi stati"
