#!/usr/bin/env bash
# The desktop files agree with one another: the menu entry opens part files
# and hands over the file, the metainfo names the same entry, type and
# programs, and every icon is at its size.
#   desktop-files.sh DATA_FOLDER METAINFO PROGRAM_ICON
set -uo pipefail
data=$1 metainfo=$2 program_icon=$3
type=application/x-fettafile-part
failed=0
fail() { echo "ERRORE: $*"; failed=1; }

entry=$data/fettafile.desktop
grep -qx "Exec=fettafile %f" "$entry" || fail "Exec non passa il file (%f)"
grep -qx "MimeType=.*$type;.*" "$entry" || fail "MimeType senza $type"
grep -q "<mime-type type=\"$type\">" "$data/fettafile-mime.xml" || fail "tipo $type non definito"
grep -q '<match type="string" value="SPLITIT" offset="0"/>' "$data/fettafile-mime.xml" ||
    fail "manca il riconoscimento di SPLITIT all'inizio"
grep -q '<launchable type="desktop-id">fettafile.desktop</launchable>' "$metainfo" ||
    fail "il metainfo non lancia fettafile.desktop"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "il metainfo non fornisce $type"
for program in fettafile fettafile-cli; do
    grep -q "<binary>$program</binary>" "$metainfo" || fail "il metainfo non fornisce $program"
done

# Width and height from the PNG header, bytes 16 to 23.
size_of() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 16 22 24 32 48 64 128 256; do
    for icon in apps/fettafile.png mimetypes/application-x-fettafile-part.png; do
        file=$data/icons/hicolor/${size}x$size/$icon
        if [ ! -f "$file" ]; then
            fail "manca $file"
        elif [ "$(size_of "$file")" != "${size}x$size" ]; then
            fail "$file è $(size_of "$file"), non ${size}x$size"
        fi
    done
done
# The 32-pixel menu icon is the window's own picture.
cmp -s "$data/icons/hicolor/32x32/apps/fettafile.png" "$program_icon" ||
    fail "l'icona 32x32 non è quella della finestra"
exit $failed
