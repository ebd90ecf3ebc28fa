# shellcheck shell=sh
# What a test script does on its way out, whatever its verdict: nothing here
# fails, so a cleanup never turns a passed test into a failed one. Source it,
# then:
#
#   end_wine_server        ends the Wine server of WINEPREFIX and waits until
#                          it is gone, so that nothing writes into the prefix
#                          any more; nothing when no WINEPREFIX is set.
#   remove_temporary DIR   removes DIR; when something still writes into it,
#                          or a test left a folder without write permission,
#                          it tries again for a few seconds, then says what
#                          stays on disk.

end_wine_server() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    command -v wineserver >/dev/null 2>&1 || return 0
    wineserver -k </dev/null >/dev/null 2>&1 || true
    timeout 60 wineserver -w </dev/null >/dev/null 2>&1 || true
}

remove_temporary() {
    [ -n "$1" ] || return 0
    for _try in 1 2 3 4 5 6 7 8 9 10; do
        [ -e "$1" ] || [ -L "$1" ] || return 0
        rm -rf -- "$1" 2>/dev/null && return 0
        chmod -R u+rwx -- "$1" 2>/dev/null || true
        sleep 0.5
    done
    _error=$(rm -rf -- "$1" 2>&1 | head -n 1) || true
    [ -e "$1" ] || [ -L "$1" ] || return 0
    echo "attenzione: la cartella temporanea $1 resta sul disco ($_error)" >&2
    return 0
}
