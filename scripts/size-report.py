#!/usr/bin/env python3
"""What makes up a linked program: its output sections, and how many bytes of each section every
library (or the program's own objects) brings in, read from the GNU ld map file.

    size-report.py MAP [EXE]
"""
import collections
import os
import re
import sys

OUTPUT = re.compile(r"^(\.[\w$.]+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)")
# An input section, on one line or (a long name) with its address on the next.
INPUT = re.compile(r"^ (\.[^\s]+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


def origin(path):
    member = re.match(r"(.*)\((.*)\)$", path)
    if member:
        return os.path.basename(member.group(1))
    name = os.path.basename(path)
    if name.endswith(".res"):
        return "resources"
    if name.endswith((".o", ".obj")):
        return "program objects"
    return "linker"  # what ld makes itself, such as the base relocations


def read(map_path):
    sizes = collections.defaultdict(collections.Counter)
    sections = []
    current = None
    in_map = False
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("Linker script and memory map"):
                in_map = True
                continue
            if not in_map:
                continue
            out = OUTPUT.match(line)
            if out:
                current = out.group(1)
                size = int(out.group(3), 16)
                if size:
                    sections.append((current, size))
                continue
            inp = INPUT.match(line)
            if inp and current and int(inp.group(2), 16) != 0:
                sizes[current][origin(inp.group(4))] += int(inp.group(3), 16)
    return sections, sizes


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    sections, sizes = read(sys.argv[1])
    if len(sys.argv) == 3:
        print(f"{os.path.basename(sys.argv[2])}: {os.path.getsize(sys.argv[2]):,} bytes")
    print("section     bytes  largest contributors")
    totals = collections.Counter()
    for name, size in sections:
        parts = sizes.get(name, collections.Counter())
        totals.update(parts)
        top = ", ".join(f"{lib} {n:,}" for lib, n in parts.most_common(4))
        print(f"{name:<10} {size:>7,}  {top}")
    print("\nby library, all sections")
    for lib, n in totals.most_common():
        print(f"  {lib:<24} {n:>7,}")


if __name__ == "__main__":
    main()
