#!/bin/sh
# The X server the window tests under Wine draw on, kept for the whole run:
#   wine-display.sh start FILE   starts Xvfb, writes its display to FILE and
#                                has the window tests run in a Wine desktop
#                                window of their own there
#   wine-display.sh stop FILE    ends it
# with-display.sh FILE COMMAND... then runs a command on that display.
set -eu
action=$1
file=$2
case $action in
start)
    rm -f "$file" "$file.pid"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$file.tmp" >"$file.log" 2>&1 &
    echo $! >"$file.pid"
    i=0
    while [ ! -s "$file.tmp" ]; do
        i=$((i + 1))
        [ $i -lt 200 ] || { echo "Xvfb non è partito" >&2; exit 1; }
        sleep 0.1
    done
    echo ":$(tr -d '\n' <"$file.tmp")" >"$file"
    rm -f "$file.tmp"
    # A Wine desktop window for the test programs: Wine draws the title bars
    # and frames itself, as Windows does, and no window manager is needed.
    for program in win32_window_tests.exe; do
        wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\Explorer" /v Desktop \
            /d fettafile-tests /f >/dev/null 2>&1
    done
    wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v fettafile-tests /d 1024x700 /f \
        >/dev/null 2>&1
    ;;
stop)
    if [ -f "$file.pid" ]; then
        kill "$(cat "$file.pid")" 2>/dev/null || true
        rm -f "$file.pid"
    fi
    rm -f "$file"
    ;;
esac
