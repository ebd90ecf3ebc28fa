#!/usr/bin/env bash
# The window program's --help, --version and usage errors, without a
# display: what goes to which stream, and the exit status; Qt's own options
# taken by Qt.
#   window-command-line.sh FETTAFILE
set -uo pipefail
program=$1
failed=0
work=$(mktemp -d)
# shellcheck source=../support/cleanup.sh
source "$(dirname "$0")/../support/cleanup.sh"
trap 'remove_temporary "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

# ARGUMENTS | status | start of stdout | start of stderr
while IFS='|' read -r args status out err; do
    # shellcheck disable=SC2086
    "$program" $args >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" = "$status" ] || { echo "ERRORE: '$args' esce con $got, non $status"; failed=1; }
    for stream in out err; do
        want=${!stream}
        if [ -z "$want" ]; then
            [ -s "$work/$stream" ] && { echo "ERRORE: '$args' scrive su std$stream:"; cat "$work/$stream"; failed=1; }
        else
            head -c "${#want}" "$work/$stream" | grep -qxF -- "$want" ||
                { echo "ERRORE: '$args' su std$stream:"; cat "$work/$stream"; failed=1; }
        fi
    done
done <<'CASES'
--help|0|Uso: fettafile [OPZIONE] [FILE]|
-h|0|Uso: fettafile [OPZIONE] [FILE]|
--version|0|Fettafile 1.00|
--suddividi|2||fettafile: opzione non valida: --suddividi
-x a.zip|2||fettafile: opzione non valida: -x
a.zip b.zip|2||fettafile: troppi argomenti: si apre un file alla volta
-platform offscreen -reverse --help|0|Uso: fettafile [OPZIONE] [FILE]|
--style=Fusion --version|0|Fettafile 1.00|
-style Fusion --suddividi|2||fettafile: opzione non valida: --suddividi
CASES

# Qt's own options are Qt's: with them and a file the window opens (here on
# the offscreen platform) and keeps running until it is ended.
: >"$work/a.zip"
timeout 5 "$program" -platform offscreen -style Fusion -reverse "$work/a.zip" \
    >"$work/out" 2>"$work/err"
got=$?
[ "$got" = 124 ] || { echo "ERRORE: con le opzioni di Qt esce con $got invece di restare aperto:"; cat "$work/err"; failed=1; }
exit $failed
