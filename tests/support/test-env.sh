#!/bin/sh
# Runs a test under the locale of the ctest run, C.UTF-8 when the run sets
# none, with the variables given before the command (NAME=value ...).
LANG=${LANG:-C.UTF-8}
exec env LANG="$LANG" LC_ALL="${LC_ALL:-$LANG}" "$@"
