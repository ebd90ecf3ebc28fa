#!/usr/bin/env bash
# use_wine_that_starts (wine.sh) with a `wine` that fails as Debian's does
# when its 32-bit loader cannot run ("Exec format error"): Wine's 64-bit
# loader starts the program instead, Wine's tools (winepath) with it; a
# `wine` that starts is left alone; when the loader is missing or fails too,
# it says which Wine is needed and fails.
#   wine-fallback.sh PROGRAM.exe
# PROGRAM.exe answers --version. Uses WINEPREFIX when set, else a prefix of
# its own. Exits 77 (skipped) where no 64-bit loader is installed.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine.sh
source "$here/wine.sh"
loader=${FETTAFILE_WINE64:-/usr/lib/wine/wine64}
if [ ! -x "$loader" ]; then
    echo "manca il caricatore a 64 bit di Wine ($loader): niente da provare" >&2
    exit 77
fi
unset FETTAFILE_WINE64
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/fettafile-wine-fallback-XXXXXX")
own_prefix=
# A prefix of the script's own: its server goes before the folder.
trap '[ -z "$own_prefix" ] || end_wine_server; remove_temporary "$work"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX=$work/prefix
    own_prefix=yes
    wineboot -i </dev/null >"$work/wineboot.log" 2>&1
fi
failures=0
fail() {
    echo "FALLITO: $*" >&2
    failures=$((failures + 1))
}

# `wine` and `wine-stable` as Debian's wrapper fails with wine32 installed on
# a machine that cannot run 32-bit programs.
broken=$work/broken
mkdir "$broken"
for name in wine wine-stable; do
    cat >"$broken/$name" <<'EOF'
#!/bin/sh
echo "/usr/bin/wine: 42: exec: /usr/lib/wine/wine: Exec format error" >&2
exit 126
EOF
    chmod +x "$broken/$name"
done

# Each case in a shell of its own: CASE WINE64 PATH_HEAD, then its checks.
# WINE64 "-" leaves the loader to its default.
run_case() {
    local name=$1 wine64=$2 head=$3
    (
        [ "$wine64" = - ] || export FETTAFILE_WINE64=$wine64
        [ -z "$head" ] || PATH=$head:$PATH
        status=0
        use_wine_that_starts "$work/$name/loader" 2>"$work/$name.message" || status=$?
        echo "$status" >"$work/$name.status"
        command -v wine >"$work/$name.wine"
        if [ "$status" = 0 ]; then
            wine "$program" --version </dev/null >"$work/$name.version" 2>&1 || true
            winepath -w /tmp </dev/null >"$work/$name.winepath" 2>&1 || true
        fi
    )
}

mkdir -p "$work/working" "$work/fallback" "$work/missing" "$work/failing"
run_case working - ""
run_case fallback - "$broken"
run_case missing "$work/no-such-wine64" "$broken"
run_case failing "$broken/wine" "$broken"

# A `wine` that starts: nothing written, nothing said, the same wine.
[ "$(cat "$work/working.status")" = 0 ] || fail "con un wine che parte: stato $(cat "$work/working.status")"
[ ! -e "$work/working/loader/wine" ] || fail "con un wine che parte sono stati scritti dei sostituti"
[ ! -s "$work/working.message" ] || fail "con un wine che parte: $(cat "$work/working.message")"
[ "$(cat "$work/working.wine")" = "$(command -v wine)" ] || fail "con un wine che parte, wine è cambiato"

# The failing `wine`: the 64-bit loader runs the program and Wine's tools.
[ "$(cat "$work/fallback.status")" = 0 ] || fail "il ripiego non è stato preso: $(cat "$work/fallback.message")"
[ "$(cat "$work/fallback.wine")" = "$work/fallback/loader/wine" ] ||
    fail "wine non è il sostituto: $(cat "$work/fallback.wine")"
grep -q "uso il caricatore a 64 bit di Wine, $loader" "$work/fallback.message" ||
    fail "il ripiego non è annunciato: $(cat "$work/fallback.message")"
grep -q "Exec format error" "$work/fallback.message" ||
    fail "il ripiego non dice perché: $(cat "$work/fallback.message")"
grep -q "^fettafile-cli (Fettafile) 1" "$work/fallback.version" ||
    fail "il programma non è partito col caricatore a 64 bit: $(cat "$work/fallback.version")"
grep -q '^[A-Z]:\\' "$work/fallback.winepath" ||
    fail "winepath non è partito col caricatore a 64 bit: $(cat "$work/fallback.winepath")"

# Neither starts: a plain message naming the Wine needed, and a failure.
for name in missing failing; do
    [ "$(cat "$work/$name.status")" = 1 ] || fail "$name: stato $(cat "$work/$name.status"), non 1"
    grep -q "Serve Wine 8 a 64 bit" "$work/$name.message" ||
        fail "$name: il messaggio non dice quale Wine serve: $(cat "$work/$name.message")"
    grep -q "Exec format error" "$work/$name.message" ||
        fail "$name: il messaggio non dice perché wine non parte: $(cat "$work/$name.message")"
done

[ "$failures" = 0 ] || exit 1
echo "OK: wine that starts, the 64-bit loader in its place, and the message when neither starts"
