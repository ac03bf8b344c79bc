#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, lowest first (a file may include headers of its own layer and of
any layer below it):

  0  platform  the operating-system services every layer may use:
               host/platform*, host/atomic_file.*, host/util.*, host/host_report.*
               (breadcrumbs and the crash report); and mesh/,
               which stands on its own
  1  console   the console hardware: PPU, DMA, audio unit, cartridge and
               coprocessors, joypads, the console record and bus, the 65816
               processor
  2  runtime   translated-code runtime: CPU state, translated bus, dispatch,
               return contract, interpreter bridge, scheduler, watchdog
  3  machine   what drives a whole frame and a whole machine: frame driver,
               game registration, snapshots and rollback, execution modes
  4  game      the translated game
  5  host, launcher, tools   the desktop program around it

Usage: check_layers.py [source root]   (default: the folder above this script)
"""
import os
import re
import sys

PLATFORM_FILES = re.compile(r"^host/(platform[^/]*|atomic_file\.(h|cpp)|util\.(h|cpp)|host_report\.(h|cpp))$")
FOLDER_LAYERS = {
    "mesh": 0,
    "console": 1,
    "runtime": 2,
    "machine": 3,
    "game": 4,
    "host": 5,
    "launcher": 5,
    "tools": 5,
}
LAYER_NAMES = {0: "platform", 1: "console", 2: "runtime", 3: "machine", 4: "game", 5: "desktop"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".inc")


def layer_of(rel):
    """Layer of a path relative to the source root, or None outside the layers."""
    if PLATFORM_FILES.match(rel):
        return 0
    return FOLDER_LAYERS.get(rel.split("/", 1)[0])


def resolve(root, including_rel, name):
    """The included file relative to root: beside the includer first, then from root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_rel), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside.replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, name)):
        return os.path.normpath(name).replace(os.sep, "/")
    return None  # a system or generated header


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    checked = 0
    for folder in sorted(FOLDER_LAYERS):
        top = os.path.join(root, folder)
        for dirpath, _, files in os.walk(top):
            for f in sorted(files):
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")
                own = layer_of(rel)
                checked += 1
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as src:
                    for number, line in enumerate(src, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, rel, m.group(1))
                        if target is None:
                            continue
                        theirs = layer_of(target)
                        if theirs is not None and theirs > own:
                            faults.append(f"{rel}:{number}: {LAYER_NAMES[own]} file includes {target} "
                                          f"of the {LAYER_NAMES[theirs]} layer above it")
    for fault in faults:
        print(fault)
    if checked == 0:
        print(f"no source files found under {root}")
        return 1
    print(f"{checked} files checked, {len(faults)} include(s) against the layer order")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
