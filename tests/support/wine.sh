# shellcheck shell=sh
# Which Wine runs the 64-bit Windows programs, for the scripts and tests
# that start them. Source it, then:
#
#   use_wine_that_starts FOLDER
#
# Nothing changes when `wine` starts. Where it cannot (Debian's `wine` runs
# the 32-bit loader whenever wine32 is installed, and on a machine that
# cannot run 32-bit programs that fails with "Exec format error"), stand-ins
# for `wine` and `wine-stable` that run Wine's 64-bit loader are written to
# FOLDER and put at the head of PATH: wineboot, winepath and Wine's other
# tools run `wine-stable`, so they follow. The loader is
# FETTAFILE_WINE64, else /usr/lib/wine/wine64, where Debian installs it, off
# PATH. When neither starts it says which Wine is needed and returns 1.
use_wine_that_starts() {
    # Asked without the prefix, which may not be set yet.
    if env -u WINEPREFIX wine --version >/dev/null 2>&1; then
        return 0
    fi
    mkdir -p "$1"
    env -u WINEPREFIX wine --version >"$1/wine.log" 2>&1 || true
    _wine_error=$(tail -n 1 "$1/wine.log")
    _wine64=${FETTAFILE_WINE64:-/usr/lib/wine/wine64}
    if [ -x "$_wine64" ] && env -u WINEPREFIX "$_wine64" --version >/dev/null 2>&1; then
        for _name in wine wine-stable; do
            cat >"$1/$_name" <<EOF
#!/bin/sh
# Wine's 64-bit loader, for a \`wine\` that cannot start (see tests/support/wine.sh).
export WINELOADER='$_wine64'
[ -n "\${WINEDEBUG:-}" ] || export WINEDEBUG=fixme-all
exec '$_wine64' "\$@"
EOF
            chmod +x "$1/$_name"
        done
        PATH=$1:$PATH
        WINELOADER=$_wine64
        export PATH WINELOADER
        echo "wine non parte (${_wine_error:-nessun messaggio}): uso il caricatore a 64 bit di Wine, $_wine64" >&2
        return 0
    fi
    echo "Serve Wine 8 a 64 bit: \`wine\` non parte (${_wine_error:-non trovato}) e il caricatore a 64 bit $_wine64 manca o non parte; su Debian: apt-get install wine wine64" >&2
    return 1
}
