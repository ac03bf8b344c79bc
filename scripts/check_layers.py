#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, lowest first (a file may include headers of its own layer and of
any layer below it), one or more folders each:

  0  platform  platform/: the operating-system services every layer may use
               (files, paths, clocks, processes, atomic file replacement,
               text helpers, breadcrumbs and the crash report); mesh/, the
               model mesh renderer, stands on its own beside it
  1  console   console/: the console hardware (console record and bus,
               cpu/, ppu/, audio/, cart/)
  2  runtime   runtime/: translated-code runtime: CPU state, translated bus,
               dispatch, return contract, interpreter bridge, scheduler,
               watchdog
  3  machine   machine/: what drives a whole frame and a whole machine:
               frame driver, game registration, snapshots and rollback,
               execution modes
  4  game      game/: the translated game
  5  desktop   services/, launcher/, tools/, host/: the desktop program
               around it

Inside the desktop layer its folders have an order of their own, lowest
first: services/ (the desktop services shared by the program, the launcher
and the in-game tools), then launcher/ and tools/ (side by side: neither
includes the other), then host/ (the program). A desktop file may include
its own folder and folders below it.

Inside the launcher its folders have an order of their own, lowest first:
model/ (the launcher model, settings and media), binds/ (binding stores),
window/ (the window, the GUI library's shim and the shared widgets), emoji/,
then netplay/ and mods/ (side by side: neither includes the other), pages/
(the frame loop and the pages), and the entry call at the folder's root. A
launcher file may include its own folder and folders below it. No two
launcher modules (a header with its source) include each other in a circle.

Usage: check_layers.py [source root]   (default: the folder above this script)
"""
import os
import re
import sys

FOLDER_LAYERS = {
    "platform": 0,
    "mesh": 0,
    "console": 1,
    "runtime": 2,
    "machine": 3,
    "game": 4,
    "services": 5,
    "launcher": 5,
    "tools": 5,
    "host": 5,
}
LAYER_NAMES = {0: "platform", 1: "console", 2: "runtime", 3: "machine", 4: "game", 5: "desktop"}
DESKTOP = 5
DESKTOP_LEVELS = {
    "services": 0,
    "launcher": 1,
    "tools": 1,
    "host": 2,  # the program: entry and start-up, window, input, pacing, audio, the in-game session
}
LAUNCHER_LEVELS = {
    "model": 0,
    "binds": 1,
    "window": 2,
    "emoji": 3,
    "netplay": 4,
    "mods": 4,
    "pages": 5,
    "": 6,  # launcher/launcher_entry.*: the call the rest of the program makes
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".inc")
# One module per header: its sources may carry a system's suffix.
SYSTEM_SUFFIX = re.compile(r"_(posix|windows|win32|nosdl)$")


def layer_of(rel):
    """Layer of a path relative to the source root, or None outside the layers."""
    return FOLDER_LAYERS.get(rel.split("/", 1)[0])


def top_folder(rel):
    return rel.split("/", 1)[0]


def launcher_folder(rel):
    """The launcher folder of a path ("" for the launcher's root), or None."""
    parts = rel.split("/")
    if parts[0] != "launcher":
        return None
    return parts[1] if len(parts) > 2 else ""


def module_of(rel):
    return SYSTEM_SUFFIX.sub("", os.path.splitext(rel)[0])


def resolve(root, including_rel, name):
    """The included file relative to root: beside the includer first, then from root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_rel), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside.replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, name)):
        return os.path.normpath(name).replace(os.sep, "/")
    return None  # a system or generated header


def circles(edges):
    """The module circles (strongly connected parts of more than one module)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    sys.setrecursionlimit(max(1000, 4 * len(edges) + 100))
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    checked = 0
    launcher_edges = {}
    for folder in sorted(FOLDER_LAYERS):
        top = os.path.join(root, folder)
        for dirpath, _, files in os.walk(top):
            for f in sorted(files):
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")
                own = layer_of(rel)
                own_folder = launcher_folder(rel)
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
                            continue
                        if own == theirs == DESKTOP and top_folder(target) != top_folder(rel) and (
                                DESKTOP_LEVELS[top_folder(target)] >= DESKTOP_LEVELS[top_folder(rel)]):
                            faults.append(f"{rel}:{number}: {top_folder(rel)}/ file includes {target} "
                                          f"of {top_folder(target)}/, which is not below it in the desktop layer")
                            continue
                        their_folder = launcher_folder(target)
                        if own_folder is None or their_folder is None:
                            continue
                        if their_folder != own_folder and (
                                LAUNCHER_LEVELS.get(their_folder, 0) >= LAUNCHER_LEVELS.get(own_folder, 0)):
                            faults.append(f"{rel}:{number}: launcher/{own_folder} file includes {target} "
                                          f"of launcher/{their_folder}, which is not below it")
                        if module_of(target) != module_of(rel):
                            launcher_edges.setdefault(module_of(rel), set()).add(module_of(target))
    for part in circles(launcher_edges):
        faults.append("launcher modules include one another in a circle: " + ", ".join(part))
    for fault in faults:
        print(fault)
    if checked == 0:
        print(f"no source files found under {root}")
        return 1
    print(f"{checked} files checked, {len(faults)} include(s) against the layer order")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
