#!/usr/bin/env python3
"""Reads a right-click menu entry of Dolphin or Nemo as its file manager reads
it, with GLib's key-file parser (Nemo's own; the same format as KDE's), and
checks the keys that file manager needs to show the entry:

  file-manager-entry.py check dolphin|nemo ENTRY TEXT TYPE
      ENTRY shows TEXT, on files of TYPE (a MIME type, all/allfiles for any
      file), for one file at a time.
  file-manager-entry.py command dolphin|nemo ENTRY FILE
      the program and arguments the file manager starts for FILE, each
      followed by a NUL.

Errors go to standard error, in Italian, with exit status 1.
"""
import sys

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402


def fail(message):
    print(f"ERRORE: {message}", file=sys.stderr)
    sys.exit(1)


def load(path):
    keys = GLib.KeyFile()
    try:
        keys.load_from_file(path, GLib.KeyFileFlags.NONE)
    except GLib.Error as error:
        fail(f"{path} non si legge: {error.message}")
    return keys


def value(keys, group, key, path):
    try:
        return keys.get_string(group, key)
    except GLib.Error:
        fail(f"{path}: manca {key} in [{group}]")


def values(keys, group, key, path):
    try:
        return keys.get_string_list(group, key)
    except GLib.Error:
        fail(f"{path}: manca {key} in [{group}]")


# Dolphin (KIO's KFileItemActions): a service of type KonqPopupMenu/Plugin
# for the MIME types it names, with the actions it lists, each a
# [Desktop Action NAME] with a Name and an Exec.
def dolphin_action(keys, path):
    entry = "Desktop Entry"
    if value(keys, entry, "Type", path) != "Service":
        fail(f"{path}: Type non è Service")
    if "KonqPopupMenu/Plugin" not in values(keys, entry, "X-KDE-ServiceTypes", path):
        fail(f"{path}: non è un menu di servizio (KonqPopupMenu/Plugin)")
    actions = [a for a in values(keys, entry, "Actions", path) if a]
    if len(actions) != 1:
        fail(f"{path}: Actions deve nominare un'azione, non {actions}")
    group = f"Desktop Action {actions[0]}"
    if not keys.has_group(group):
        fail(f"{path}: manca il gruppo [{group}]")
    return group


def check(manager, path, text, mime_type):
    keys = load(path)
    if manager == "dolphin":
        group = dolphin_action(keys, path)
        types = values(keys, "Desktop Entry", "MimeType", path)
        if value(keys, "Desktop Entry", "X-KDE-MaxNumberOfUrls", path) != "1":
            fail(f"{path}: non è per un file alla volta")
    else:
        # Nemo (nemo-action.c): an active [Nemo Action] with Name and Exec,
        # for the extensions or MIME types it names, with a selection rule.
        group = "Nemo Action"
        if value(keys, group, "Active", path) != "true":
            fail(f"{path}: l'azione non è attiva")
        if value(keys, group, "Selection", path) != "s":
            fail(f"{path}: non è per un file alla volta (Selection=s)")
        if mime_type == "all/allfiles":
            types = ["all/allfiles"] if values(keys, group, "Extensions", path) == ["nodirs"] else []
        else:
            types = values(keys, group, "Mimetypes", path)
    if value(keys, group, "Name", path) != text:
        fail(f"{path}: il nome è {value(keys, group, 'Name', path)!r}, non {text!r}")
    if [t for t in types if t] != [mime_type]:
        fail(f"{path}: è per {types}, non per {mime_type}")
    command(manager, path, "/x")


def command(manager, path, file):
    keys = load(path)
    group = dolphin_action(keys, path) if manager == "dolphin" else "Nemo Action"
    try:
        argv = GLib.shell_parse_argv(value(keys, group, "Exec", path))[1]
    except GLib.Error as error:
        fail(f"{path}: Exec non si legge: {error.message}")
    if manager == "dolphin":
        # The desktop entry's %f: the file's local path, one argument.
        codes = [a for a in argv if a.startswith("%")]
        if codes != ["%f"]:
            fail(f"{path}: Exec deve passare il file con %f, non {codes}")
        argv = [file if a == "%f" else a for a in argv]
    else:
        # Nemo puts the selected paths, quoted for the shell, in place of %F,
        # then splits the line as a shell would.
        line = value(keys, group, "Exec", path)
        if "%F" not in line:
            fail(f"{path}: Exec deve passare il file con %F")
        argv = GLib.shell_parse_argv(line.replace("%F", GLib.shell_quote(file)))[1]
    if argv[0] != "fettafile":
        fail(f"{path}: Exec non avvia fettafile: {argv}")
    return argv


def main():
    if len(sys.argv) < 5 or sys.argv[1] not in ("check", "command") or sys.argv[2] not in (
        "dolphin",
        "nemo",
    ):
        fail("uso: file-manager-entry.py check|command dolphin|nemo VOCE ...")
    if sys.argv[1] == "check" and len(sys.argv) == 6:
        check(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    elif sys.argv[1] == "command" and len(sys.argv) == 5:
        for argument in command(sys.argv[2], sys.argv[3], sys.argv[4]):
            sys.stdout.write(argument + "\0")
    else:
        fail("argomenti sbagliati")


if __name__ == "__main__":
    main()
