# shellcheck shell=bash
# The harness shared by the scripts that run the real program on an X server
# of their own (Xvfb) under the openbox window manager. Source it, then:
#
#   make_work TEMPLATE     creates the folder `work` (mktemp -d TEMPLATE) and an
#                          empty array `pids`; on exit every pid in `pids` is
#                          ended, newest first, the Wine server of a prefix
#                          inside `work` is ended and waited for, and `work`
#                          is removed (cleanup.sh): the script's verdict stays
#                          its own.
#   private_environment    HOME, the XDG folders and QT_QPA_PLATFORM=xcb inside
#                          `work`; nothing of the caller's desktop is used.
#   start_x_server [SCREEN]  Xvfb on a free display (SCREEN: 800x600x24 unless
#                          given); sets `xvfb_pid` and exports DISPLAY.
#   start_window_manager   openbox; sets `wm_pid`, returns once it manages the
#                          screen.
#   start_program PROGRAM [ARGUMENT...]  runs PROGRAM with its output in
#                          $work/program.log; sets `program_pid`.
#   find_main              true once the main window is on screen; sets `main`.
#   await_box TITLE        waits until a box titled TITLE, other than `main`, is
#                          the active window; sets `box`.
#   await_main             waits until `main` is the active window again.
#   active_is WIN, activate WIN, program_ended, await SECONDS COMMAND...
#   quit_with_alt_f4       Alt+F4, then Sì (the default) to the close question;
#                          fails unless the program ends, with status 0.
#   fail MESSAGE, step MESSAGE
#   use_wine_that_starts FOLDER  Wine's 64-bit loader when `wine` cannot
#                          start (wine.sh)
#
# fail prints the program's log and, when the caller has set `shots` (a
# folder), saves a picture of the screen there; a caller may define its own
# fail after sourcing this file.

# shellcheck source=wine.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
# shellcheck source=cleanup.sh
source "$(dirname "${BASH_SOURCE[0]}")/cleanup.sh"

make_work() {
    work=$(mktemp -d "$1")
    pids=()
    trap x_session_cleanup EXIT
    trap 'exit 130' INT TERM
}
x_session_cleanup() {
    local status=$? i pid
    set +e
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    # A prefix of the script's own: its server goes before the folder. A
    # prefix handed in by the caller (the Windows run's) keeps its server.
    case "${WINEPREFIX:-}" in
    "$work"/*) end_wine_server ;;
    esac
    remove_temporary "$work"
    exit $status
}

fail() {
    echo "FALLITO: $*" >&2
    [ -n "${shots:-}" ] && [ -n "${DISPLAY:-}" ] && import -window root "$shots/fallito.png" 2>/dev/null
    [ -f "$work/program.log" ] && sed 's/^/  fettafile: /' "$work/program.log" >&2
    exit 1
}
step() { echo "--- $*" >&2; }

# Waits until a command succeeds, for at most $1 seconds.
await() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

private_environment() {
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
    unset DISPLAY XAUTHORITY WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS \
        QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP
}

# shellcheck disable=SC2120  # the screen is optional
start_x_server() {
    Xvfb -displayfd 3 -screen 0 "${1:-800x600x24}" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    await 20 test -s "$work/display" || fail "Xvfb non è partito: $(cat "$work/xvfb.log")"
    DISPLAY=":$(tr -d '\n' <"$work/display")"
    export DISPLAY
}

start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    await 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "openbox non è partito: $(cat "$work/openbox.log")"
}

start_program() {
    "$@" >"$work/program.log" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
    main=""
}

find_main() { main=$(xdotool search --onlyvisible --name '^Fettafile$' 2>/dev/null | head -n1); [ -n "$main" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Gives the window the focus unless it has it; false when it has not got it
# within 20 seconds.
activate() {
    active_is "$1" || xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    await 20 active_is "$1"
}
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
quit_with_alt_f4() {
    xdotool key alt+F4
    await_box "Fettafile"
    xdotool key Return  # "Sì", the default button
    await 30 program_ended || fail "il programma non è terminato dopo Sì"
    wait "$program_pid" || fail "il programma è terminato con errore"
}

box=""
await_box() {
    local title=$1 found=""
    # shellcheck disable=SC2317  # called through await
    active_box_titled() {
        local win name
        win=$(xdotool getactivewindow 2>/dev/null) || return 1
        [ "$win" != "$main" ] || return 1
        name=$(xdotool getwindowname "$win" 2>/dev/null) || return 1
        [ "$name" = "$title" ] && found=$win
    }
    await 60 active_box_titled || fail "nessun riquadro '$title' (attiva: $(xdotool getactivewindow getwindowname 2>/dev/null))"
    # shellcheck disable=SC2034  # for the caller
    box=$found
}
await_main() { await 60 active_is "$main" || fail "la finestra principale non è tornata attiva"; }
