#!/usr/bin/env python3
"""Prints each entry of a ZIP, in its order, as "name;date;mode;system;extra bytes", the date as
YYYY-MM-DD hh:mm:ss and the mode in octal: what must not depend on where or when it was made.

    zip-entries.py ZIP
"""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    for entry in archive.infolist():
        date = "%04d-%02d-%02d %02d:%02d:%02d" % entry.date_time
        mode = "%o" % (entry.external_attr >> 16)
        print(f"{entry.filename};{date};{mode};{entry.create_system};{len(entry.extra)}")
