#!/bin/sh
# with-display.sh FILE COMMAND...: runs COMMAND on the X server whose display
# FILE holds (wine-display.sh), or as it is when there is none yet (ctest
# lists a program's tests before the server runs).
file=$1
shift
if [ -s "$file" ]; then
    DISPLAY=$(cat "$file")
    export DISPLAY
fi
exec "$@"
