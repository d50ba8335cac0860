#!/usr/bin/env python3
"""Writes a ZIP that depends on nothing but its files' bytes and one date.

    write-zip.py EPOCH ZIP DIR NAME...

Puts the files NAME... of DIR into ZIP in that order, each dated EPOCH (seconds since 1970,
taken as UTC and held to the years a ZIP can carry, 1980 to 2107), marked as a plain file that
all may read (0644), deflated at level 9, with no extra fields: the same files give the same ZIP
in any folder, time zone or umask, and for any user.
"""
import os
import sys
import time
import zipfile

FIRST = 315532800  # 1980-01-01 00:00:00 UTC, the earliest ZIP date
LAST = (2107, 12, 31, 23, 59, 58)


def entry_date(epoch):
    if epoch < FIRST:
        epoch = FIRST
    date = time.gmtime(epoch)[:6]
    return LAST if date[0] > LAST[0] else date


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    try:
        epoch = int(argv[1])
    except ValueError:
        sys.exit(f"write-zip.py: the date '{argv[1]}' is not a number of seconds since 1970")
    target, folder, names = argv[2], argv[3], argv[4:]
    date = entry_date(epoch)
    part = target + ".part"
    with zipfile.ZipFile(part, "w") as archive:
        for name in names:
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 3  # Unix, so that the mode below is read as one
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    os.replace(part, target)


if __name__ == "__main__":
    main(sys.argv)
