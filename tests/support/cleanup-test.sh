#!/usr/bin/env bash
# A test script's cleanup never changes its verdict (cleanup.sh, and
# x-session.sh's make_work): each case runs a small script under `set -eu`
# that ends with a status of its own, and checks the status it really ended
# with and what stayed on disk.
#   tests/support/cleanup-test.sh
set -uo pipefail
support=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/fettafile-cleanup-test-XXXXXX")
# shellcheck source=cleanup.sh
source "$support/cleanup.sh"
mounted=
trap '[ -z "$mounted" ] || umount -l "$mounted"; remove_temporary "$root"' EXIT
failures=0
fail() {
    echo "FALLITO: $*" >&2
    failures=$((failures + 1))
}

# A stand-in for Wine's server: `-k` asks the writer of the prefix to stop,
# `-w` waits until it has; the writer keeps making files in the prefix until
# then, as a real server ending does. Every call is logged.
fake_wine=$root/fake-wine
mkdir "$fake_wine"
cat >"$fake_wine/wineserver" <<'SERVER'
#!/bin/sh
echo "$1 $WINEPREFIX" >>"$CALLS"
case $1 in
-k) touch "$WINEPREFIX.stop" ;;
-w) while [ -e "$WINEPREFIX.writing" ]; do sleep 0.05; done ;;
esac
SERVER
chmod +x "$fake_wine/wineserver"
cat >"$fake_wine/writer" <<'WRITER'
#!/bin/sh
# Writes into the prefix until asked to stop (for 30 seconds at most), and a
# moment longer.
touch "$1.writing"
i=0
until [ -e "$1.stop" ] || [ "$i" -ge 3000 ]; do
    i=$((i + 1))
    mkdir -p "$1/dosdevices/$i" 2>/dev/null
    sleep 0.01
done
sleep 0.3
rm -f "$1.writing"
WRITER
chmod +x "$fake_wine/writer"

# run NAME STATUS BODY: a script that sources the helpers, runs BODY and
# exits with STATUS; sets `status` and `errors`.
run() {
    local name=$1 want=$2 body=$3
    cat >"$root/$name.sh" <<SCRIPT
set -euo pipefail
source '$support/x-session.sh'
$body
exit $want
SCRIPT
    status=0
    CALLS=$root/$name.calls PATH=$fake_wine:$PATH TMPDIR=$root/$name.tmp \
        bash "$root/$name.sh" >"$root/$name.out" 2>"$root/$name.err" || status=$?
    errors=$(cat "$root/$name.err")
}

for want in 0 3; do
    # A folder left without write permission still goes.
    mkdir -p "$root/readonly-$want.tmp"
    run "readonly-$want" "$want" '
work=$(mktemp -d)
echo "$work" >"$TMPDIR/work"
trap "remove_temporary \"\$work\"" EXIT
mkdir -p "$work/a/b" && touch "$work/a/b/f" && chmod 500 "$work/a/b" "$work/a"'
    [ "$status" = "$want" ] || fail "cartella in sola lettura: stato $status, non $want ($errors)"
    [ ! -e "$(cat "$root/readonly-$want.tmp/work")" ] || fail "cartella in sola lettura: non è stata tolta"

    # make_work with a prefix of its own: the server is ended and waited for
    # before the folder goes, however long it takes to stop writing.
    mkdir -p "$root/own-prefix-$want.tmp"
    run "own-prefix-$want" "$want" '
make_work "$TMPDIR/work-XXXXXX"
echo "$work" >"$TMPDIR/work"
export WINEPREFIX=$work/prefix
mkdir -p "$WINEPREFIX"
"$(dirname "$(command -v wineserver)")/writer" "$WINEPREFIX" &
await 10 test -e "$WINEPREFIX.writing"'
    work=$(cat "$root/own-prefix-$want.tmp/work")
    [ "$status" = "$want" ] || fail "prefisso proprio: stato $status, non $want ($errors)"
    [ ! -e "$work" ] || fail "prefisso proprio: la cartella è rimasta"
    [ "$(cat "$root/own-prefix-$want.calls" 2>/dev/null)" = "-k $work/prefix
-w $work/prefix" ] || fail "prefisso proprio: chiamate al server: $(cat "$root/own-prefix-$want.calls" 2>/dev/null)"

    # A prefix handed in by the caller keeps its server.
    mkdir -p "$root/given-prefix-$want.tmp"
    run "given-prefix-$want" "$want" '
export WINEPREFIX=$TMPDIR/given
make_work "$TMPDIR/work-XXXXXX"'
    [ "$status" = "$want" ] || fail "prefisso dato: stato $status, non $want ($errors)"
    [ ! -e "$root/given-prefix-$want.calls" ] || fail "prefisso dato: il server è stato fermato"
done

# A folder that cannot go (a file system still mounted in it): the cleanup
# says what stays on disk, and the verdict is the script's own.
if [ "$(id -u)" = 0 ] && mkdir -p "$root/busy/mnt" && mount -t tmpfs fettafile-test "$root/busy/mnt" 2>/dev/null; then
    mounted=$root/busy/mnt
    for want in 0 3; do
        run "busy-$want" "$want" "trap 'remove_temporary \"$root/busy\"' EXIT"
        [ "$status" = "$want" ] || fail "cartella occupata: stato $status, non $want ($errors)"
        [[ "$errors" == *"la cartella temporanea $root/busy resta sul disco"* ]] ||
            fail "cartella occupata: non dice che cosa resta ($errors)"
    done
else
    echo "nessun file system montabile qui: il caso della cartella occupata non si prova" >&2
fi

[ "$failures" = 0 ] || exit 1
echo "OK: the verdict is the script's own, the Wine server of its own prefix goes first"
