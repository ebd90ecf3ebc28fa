#!/usr/bin/env bash
# Builds the packages with scripts/package and checks each: its files, its
# dependencies (the window's computed from the binary, Qt's libraries among
# them; none of Qt's for the command line), and that the command-line
# program runs from its package alone.
#   check-packages.sh SOURCE_FOLDER BUILD_FOLDER [CMAKE OPTIONS...]
set -uo pipefail
source_folder=$1 build=$2
shift 2
failed=0
fail() { echo "ERRORE: $*"; failed=1; }
with_qt=yes
for option in "$@"; do [ "$option" = -DFETTAFILE_WITH_QT=OFF ] && with_qt=no; done

mapfile -t debs < <(FETTAFILE_PACKAGE_BUILD=$build "$source_folder/scripts/package" "$@" 2>"$build.log")
[ ${#debs[@]} -gt 0 ] || { tail -30 "$build.log"; fail "scripts/package non ha prodotto pacchetti"; exit 1; }
echo "pacchetti:"
printf '  %s\n' "${debs[@]}"

deb_of() { printf '%s\n' "${debs[@]}" | grep "/$1_[^/]*\.deb$"; }
# The files' paths (which may have spaces), without the folders.
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/' | sed -E 's|^([^ ]+ +){5}\./|/|' | sort; }

cli=$(deb_of fettafile-cli)
[ -n "$cli" ] || fail "manca il pacchetto fettafile-cli"
expected_cli="/usr/bin/fettafile-cli
/usr/share/man/man1/fettafile-cli.1"
[ "$(files_of "$cli")" = "$expected_cli" ] ||
    fail "fettafile-cli contiene:"$'\n'"$(files_of "$cli")"
cli_depends=$(dpkg-deb -f "$cli" Depends)
echo "fettafile-cli Depends: $cli_depends"
[[ "$cli_depends" == *libc6* ]] || fail "fettafile-cli non dipende da libc6"
[[ "$cli_depends" != *qt* ]] || fail "fettafile-cli dipende da Qt: $cli_depends"

# The command-line program runs from its package, with nothing of the build.
unpacked=$(mktemp -d)
# shellcheck source=../support/cleanup.sh
source "$(dirname "$0")/../support/cleanup.sh"
trap 'remove_temporary "$unpacked"' EXIT
dpkg-deb -x "$cli" "$unpacked/cli"
[ "$("$unpacked/cli/usr/bin/fettafile-cli" --version)" = "fettafile-cli (Fettafile) 1.00" ] ||
    fail "fettafile-cli del pacchetto non parte"

if [ "$with_qt" = yes ]; then
    window=$(deb_of fettafile)
    [ -n "$window" ] || fail "manca il pacchetto fettafile"
    expected_window="/usr/bin/fettafile
/usr/share/applications/fettafile.desktop"
    for size in 128 16 22 24 256 32 48 64; do
        expected_window+=$'\n'"/usr/share/icons/hicolor/${size}x$size/apps/fettafile.png"
        expected_window+=$'\n'"/usr/share/icons/hicolor/${size}x$size/mimetypes/application-x-fettafile-part.png"
    done
    expected_window+="
/usr/share/man/man1/fettafile.1
/usr/share/metainfo/it.fettafile.Fettafile.metainfo.xml
/usr/share/mime/packages/fettafile.xml"
    for entry in suddividi unisci; do
        expected_window+=$'\n'"/usr/share/kio/servicemenus/fettafile-$entry.desktop"
        expected_window+=$'\n'"/usr/share/nemo/actions/fettafile-$entry.nemo_action"
        expected_window+=$'\n'"/usr/share/file-manager/actions/fettafile-$entry.desktop"
    done
    expected_window+="
/usr/share/fettafile/nautilus-scripts/Suddividi con Fettafile
/usr/share/fettafile/nautilus-scripts/Unisci con Fettafile"
    [ "$(files_of "$window")" = "$(sort <<<"$expected_window")" ] ||
        fail "fettafile contiene:"$'\n'"$(files_of "$window")"
    # The right-click menus' files, as dpkg lists them; Files' scripts are
    # copied as they are, so they are executable.
    listing=$(dpkg-deb -c "$window")
    grep -E 'servicemenus/|nemo/actions/|file-manager/actions/|nautilus-scripts/.' <<<"$listing" |
        sed 's/^/  /'
    for script in "Suddividi con Fettafile" "Unisci con Fettafile"; do
        grep -qE "^-rwxr-xr-x .*/nautilus-scripts/$script\$" <<<"$listing" ||
            fail "lo script \"$script\" per Files non è eseguibile nel pacchetto"
    done
    window_depends=$(dpkg-deb -f "$window" Depends)
    echo "fettafile Depends: $window_depends"
    for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 qt6-qpa-plugins \
        qt6-translations-l10n; do
        [[ "$window_depends, " == *"$library"[\ ,]* ]] || fail "fettafile non dipende da $library"
    done
    # Packaged for /usr: the manual tells where the installed program looks.
    dpkg-deb -x "$window" "$unpacked/window"
    grep -q '^\.I /etc/fettafile/registry.reg' "$unpacked/window/usr/share/man/man1/fettafile.1" ||
        fail "la pagina di manuale non indica /etc/fettafile/registry.reg"
fi
exit $failed
