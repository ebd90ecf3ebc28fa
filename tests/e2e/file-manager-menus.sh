#!/usr/bin/env bash
# The file managers' right-click entries as `cmake --install` puts them,
# each run the way its file manager runs it on a file whose path has spaces
# and accents, in an X server of its own (Xvfb) under openbox: "Suddividi con
# Fettafile" on a file and "Unisci con Fettafile" on a part open the
# installed program's window with that file in its field (read back through
# the clipboard), and nothing is split or joined until the user says so.
# Dolphin's service menus and Nemo's actions are read with GLib's key-file
# parser and checked for the keys their file manager needs
# (file-manager-entry.py); Caja's actions are read and run by caja-actions'
# own tools, which also tell on what they show: not on a folder, "Unisci"
# not on a file that is not a part. GNOME's Files scripts run with the
# selection in the variable Files sets.
#   file-manager-menus.sh BUILD_FOLDER
set -euo pipefail
exec </dev/null
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, which has GLib's bindings (python3-gi), whatever python3
# comes first on PATH.
python=/usr/bin/python3

# shellcheck source=../support/x-session.sh
source "$here/../support/x-session.sh"
make_work "${TMPDIR:-/tmp}/fettafile-menus-XXXXXX"
private_environment

step "cmake --install"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component window >"$work/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$work/install.log")"
share=$prefix/share
# The part type as the desktop knows it once the package is installed.
update-mime-database "$share/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database: $(cat "$work/mime.log")"
export PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$share:/usr/share"

split="Suddividi con Fettafile" join="Unisci con Fettafile"
part_type=application/x-fettafile-part
step "the entries, read as their file managers read them"
while IFS='|' read -r manager entry text type; do
    "$python" "$here/file-manager-entry.py" check "$manager" "$share/$entry" "$text" "$type" ||
        fail "$entry non è valida"
    echo "$entry: $text"
done <<ENTRIES
dolphin|kio/servicemenus/fettafile-suddividi.desktop|$split|all/allfiles
dolphin|kio/servicemenus/fettafile-unisci.desktop|$join|$part_type
nemo|nemo/actions/fettafile-suddividi.nemo_action|$split|all/allfiles
nemo|nemo/actions/fettafile-unisci.nemo_action|$join|$part_type
ENTRIES
for id in fettafile-suddividi fettafile-unisci; do
    caja-actions-print -i "$id" >"$work/caja.print" 2>&1 || fail "caja-actions-print -i $id: $(cat "$work/caja.print")"
    grep -qx 'Exec=fettafile %f' "$work/caja.print" || fail "Caja non legge l'azione $id: $(cat "$work/caja.print")"
done
for script in "$split" "$join"; do
    [ -x "$share/fettafile/nautilus-scripts/$script" ] || fail "manca lo script eseguibile \"$script\" per Files"
done

folder="$work/le mie foto è qui"
mkdir -p "$folder" "$work/cartella"
file="$folder/vacanze però.zip"
part="$folder/vacanze però.000"
head -c 70000 /dev/urandom >"$file"
{ printf 'SPLITIT000002zip'; head -c 40000 /dev/urandom; } >"$part"
(cd "$folder" && sha256sum -- *) >"$work/folder.sums"
uri() { "$python" -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1"; }

# Caja's conditions: an action that does not show prints this and runs
# nothing.
caja_refuses() {
    # caja-actions-run's own words, untranslated whatever the test's locale.
    LANGUAGE= LC_ALL=C.UTF-8 caja-actions-run -i "$1" -t "$(uri "$2")" >"$work/caja.run" 2>&1
    grep -q 'No valid profile is candidate to execution' "$work/caja.run"
}
caja_refuses fettafile-suddividi "$work/cartella" || fail "\"$split\" di Caja compare su una cartella"
caja_refuses fettafile-unisci "$file" || fail "\"$join\" di Caja compare su un file che non è una parte"

step "X server"
start_x_server
step "window manager on $DISPLAY"
start_window_manager

# start_entry MANAGER ENTRY FILE: starts the entry on FILE as its file
# manager does.
start_entry() {
    local manager=$1 entry=$2 target=$3
    case $manager in
    dolphin | nemo)
        local argv
        mapfile -d '' argv < <("$python" "$here/file-manager-entry.py" command "$manager" "$share/$entry" "$target")
        echo "  $manager runs: ${argv[*]}"
        start_program "${argv[@]}"
        ;;
    caja)
        # caja-actions-run starts the command and ends; the window is
        # found by its title.
        start_program caja-actions-run -i "$entry" -t "$(uri "$target")"
        ;;
    nautilus)
        (cd "$(dirname "$target")" &&
            NAUTILUS_SCRIPT_SELECTED_FILE_PATHS="$target"$'\n' \
                NAUTILUS_SCRIPT_SELECTED_URIS="$(uri "$target")"$'\n' \
                exec "$share/fettafile/nautilus-scripts/$entry" "$(basename "$target")") \
            >"$work/program.log" 2>&1 &
        program_pid=$!
        pids+=("$program_pid")
        main=""
        ;;
    esac
}

while IFS='|' read -r manager entry target; do
    step "$manager: $entry on $(basename "$target")"
    start_entry "$manager" "$entry" "$target"
    await 30 find_main || fail "$manager, $entry: la finestra principale non è comparsa"
    activate "$main" || fail "la finestra principale non ha il fuoco"
    # The focus starts in the file-name field: all of it to the clipboard.
    printf '' | xclip -selection clipboard
    xdotool key ctrl+a ctrl+c
    await 10 sh -c '[ -n "$(xclip -o -selection clipboard 2>/dev/null)" ]' ||
        fail "$manager, $entry: il campo è vuoto"
    field=$(xclip -o -selection clipboard)
    echo "  field: $field"
    [ "$field" = "$target" ] || fail "$manager, $entry: il campo ha '$field', non '$target'"
    (cd "$folder" && sha256sum -- *) | diff "$work/folder.sums" - >&2 ||
        fail "$manager, $entry: la cartella è cambiata senza un comando"
    if [ "$manager" = caja ]; then
        # The program is caja-actions-run's child: Alt+F4 closes it, and
        # its end is awaited through its window.
        xdotool key alt+F4
        await_box "Fettafile"
        xdotool key Return
        await 30 sh -c "! xdotool search --onlyvisible --name '^Fettafile\$' >/dev/null 2>&1" ||
            fail "il programma non è terminato dopo Sì"
    else
        quit_with_alt_f4
    fi
done <<RUNS
dolphin|kio/servicemenus/fettafile-suddividi.desktop|$file
dolphin|kio/servicemenus/fettafile-unisci.desktop|$part
nemo|nemo/actions/fettafile-suddividi.nemo_action|$file
nemo|nemo/actions/fettafile-unisci.nemo_action|$part
caja|fettafile-suddividi|$file
caja|fettafile-unisci|$part
nautilus|$split|$file
nautilus|$join|$part
RUNS
echo "OK: every entry opens the window with its file in the field"
