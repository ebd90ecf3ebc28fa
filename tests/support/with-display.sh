#!/bin/sh
# Runs a command on the X display of the Windows test run: Wine draws a
# console or a program's dialog in a real window, so the tests whose programs
# show one get the Xvfb that scripts/test-windows starts; the others run
# without a display. Run by hand without it, the command gets an X server of
# its own.
if [ -n "${FETTAFILE_WINE_DISPLAY:-}" ]; then
    DISPLAY=$FETTAFILE_WINE_DISPLAY exec "$@"
fi
exec xvfb-run -a "$@"
