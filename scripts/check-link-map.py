#!/usr/bin/env python3
"""Fails a link that took in an archive member it must not: reads the GNU ld map's list of the
archive members included and the reference that pulled each in. On a failure it names the member
and the symbol, and removes the program, so that the next build links it again.

    check-link-map.py MAP PROGRAM MEMBER...     (a MEMBER such as libstdc++.a(functexcept.o))
"""
import os
import re
import sys

# "archive(member)" at the start of a line, then (on the same line or the next) the file that
# needed it and the symbol in parentheses.
MEMBER = re.compile(r"^(\S+\(([^()]+)\))(?:\s+(.*))?$")


def included(map_path):
    """(archive(member) by base name, what pulled it in) for each member the link took in."""
    members = []
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        in_list = False
        pending = None
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                in_list = True
                continue
            if not in_list:
                continue
            if line and not line[0].isspace() and not MEMBER.match(line):
                break  # the next part of the map
            if pending is not None and line[:1].isspace():
                members.append((pending, line.strip()))
                pending = None
                continue
            found = MEMBER.match(line)
            if found:
                name = os.path.basename(found.group(1))
                if found.group(3):
                    members.append((name, found.group(3).strip()))
                else:
                    pending = name
    return members


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__.strip())
    map_path, program, forbidden = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    members = included(map_path)
    if not members:
        sys.exit(f"check-link-map.py: {map_path} lists no archive member: not a GNU ld map?")
    taken = [(name, why) for name, why in members if name in forbidden]
    for name, why in taken:
        print(f"{os.path.basename(program)} links {name}, for {why}", file=sys.stderr)
    if taken:
        if os.path.exists(program):
            os.remove(program)
        sys.exit(1)


if __name__ == "__main__":
    main()
