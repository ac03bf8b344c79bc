#!/usr/bin/env python3
"""Fails when a library holds mutable state that no list accounts for.

Every object of a static library that can change while the program runs
(in .bss or .data, thread-local ones too, not the read-only tables) must be
named in the list of its layer, one line each:

  <source file> <object> <kind> <reason>

  source file  the file that defines it, as the library's member names it
               (snes_beam.cpp)
  object       its name as the demangler gives it, without "(anonymous
               namespace)::", without argument lists and without ABI tags
               ("[abi:cxx11]", which gcc and clang give to different
               names); a static inside a function is function::name
               (snapshot_crc32::table)
  kind         record   a unit's state record: one object holding the
                        unit's state, with its reset, saying which fields a
                        snapshot holds and which are derived or host-side
               named    a global the design names and keeps by name (g_cpu,
                        g_snes, g_ram); its unit's reset and save/load list it
               host     host-side, no part of a game's state: statistics,
                        traces, switches read once from the environment,
                        locks, the host's clocks and buffers
               table    made once on first use and read-only after
  reason       the rest of the line, in words: why it stands where it is

A piece of an object that the optimiser split into its fields (clang's
"_ZN...E.0") counts as the object itself.

Lines starting with "#" and blank lines are skipped. An object no list
names fails the check with its file and name; a listed object that the
libraries no longer hold is reported as stale (a warning: the compiler may
drop an unused object in one build and keep it in another).

Usage: check_state.py --list FILE [--list FILE ...] LIBRARY [LIBRARY ...]
"""
import argparse
import os
import re
import subprocess
import sys

KINDS = ("record", "named", "host", "table")


def strip_arguments(name):
    """Drops every balanced (...) group: argument lists of functions."""
    out, depth = [], 0
    for ch in name:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def plain_name(demangled):
    name = demangled.replace("(anonymous namespace)::", "")
    name = strip_arguments(name)
    name = re.sub(r"\[abi:[^\]]*\]", "", name)
    # Template arguments stay (kTable<Bus>); spaces after commas go.
    return name.replace(", ", ",").strip()


def mutable_section(section):
    if section.startswith(".data.rel.ro"):
        return False
    return bool(re.match(r"^\.(bss|data|tbss|tdata)(\.|$)", section))


def skipped(name):
    return (name.startswith(("DW.ref.", ".hidden", "guard variable", "typeinfo", "vtable", "__"))
            or " " in name.split("<")[0])


def demangle_pieces(found):
    """Names the demangler left alone because of a ".N" suffix, demangled
    without it: the fields of a record the optimiser split."""
    pieces = {entry for entry in found if re.match(r"^_Z.*\.\d+$", entry[1])}
    if not pieces:
        return found
    mangled = sorted({re.sub(r"\.\d+$", "", name) for _, name in pieces})
    text = subprocess.run(["c++filt"], input="\n".join(mangled) + "\n", check=True, capture_output=True,
                          text=True).stdout
    plain = dict(zip(mangled, text.splitlines()))
    out = found - pieces
    for member, name in pieces:
        out.add((member, plain_name(plain[re.sub(r"\.\d+$", "", name)])))
    return out


def objects_of(library):
    """(member, name) of every mutable object the library defines."""
    text = subprocess.run(["objdump", "-t", "-C", library], check=True, capture_output=True,
                          text=True).stdout
    member = None
    found = set()
    for line in text.splitlines():
        m = re.match(r"^(\S+?)(\.o|\.obj):\s+file format", line)
        if m:
            member = os.path.basename(m.group(1))
            continue
        # value flags section size name: the flags field is 7 characters.
        m = re.match(r"^[0-9a-f]+ (.{7}) (\S+)\t[0-9a-f]+ (.*)$", line)
        if not m or member is None:
            continue
        flags, section, name = m.groups()
        if "O" not in flags or not mutable_section(section):
            continue
        name = name.strip()
        if name.startswith(".hidden "):
            continue
        name = plain_name(name)
        if skipped(name):
            continue
        found.add((member, name))
    return demangle_pieces(found)


def read_lists(paths):
    listed = {}
    problems = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                parts = line.split(None, 3)
                if len(parts) < 4 or parts[2] not in KINDS:
                    problems.append(f"{path}:{number}: expected '<file> <object> <kind> <reason>' "
                                    f"with a kind of {', '.join(KINDS)}")
                    continue
                listed[(parts[0], parts[1])] = (path, number, parts[2])
    return listed, problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="append", required=True)
    parser.add_argument("libraries", nargs="+")
    args = parser.parse_args()

    listed, problems = read_lists(args.list)
    found = set()
    for library in args.libraries:
        found |= objects_of(library)

    loose = sorted(found - set(listed))
    for member, name in loose:
        problems.append(f"{member}: {name} is mutable state that belongs to no record and stands in "
                        f"no list (put it in its unit's state record, or list it with its kind and "
                        f"reason)")
    for key in sorted(set(listed) - found):
        path, number, _ = listed[key]
        print(f"note: {path}:{number}: {key[0]} {key[1]} is listed but no library holds it")

    for p in problems:
        print(p)
    print(f"{len(found)} mutable object(s) checked, {len(loose)} unaccounted for")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
