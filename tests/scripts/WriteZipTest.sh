#!/usr/bin/env bash
# scripts/write-zip.py at the ends of the dates a ZIP can carry, and its deflate level: a date
# before 1980 is written as 1980-01-01, one after 2107 as the last the format holds, and each
# entry is as small as deflate's level 9 makes it.
set -euo pipefail
writer="$(cd "$(dirname "$0")/../.." && pwd)/scripts/write-zip.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-write-zip-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$writer" "$work" <<'PY'
import random
import subprocess
import sys
import zipfile
import zlib

writer, work = sys.argv[1], sys.argv[2]
# Text on which levels 6 and 9 give different sizes.
rand = random.Random(1)
data = bytes(rand.choice(b"abcdefgh  \n") for _ in range(200000))
with open(f"{work}/f.txt", "wb") as f:
    f.write(data)
deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
level9 = len(deflate.compress(data) + deflate.flush())

failures = 0
# epoch, the date the entry carries
for epoch, expected in [
    (0, (1980, 1, 1, 0, 0, 0)),
    (315532799, (1980, 1, 1, 0, 0, 0)),  # a second before 1980
    (1700000000, (2023, 11, 14, 22, 13, 20)),
    (4354819200, (2107, 12, 31, 23, 59, 58)),  # 2108-01-01
]:
    zip_path = f"{work}/{epoch}.zip"
    subprocess.run([sys.executable, writer, str(epoch), zip_path, work, "f.txt"], check=True)
    with zipfile.ZipFile(zip_path) as archive:
        entry = archive.infolist()[0]
    if entry.date_time != expected or entry.compress_size != level9:
        print(f"FAILED: epoch {epoch}: dated {entry.date_time} (expected {expected}), "
              f"{entry.compress_size} bytes deflated (level 9: {level9})")
        failures += 1
    else:
        print(f"ok: epoch {epoch}")
sys.exit(1 if failures else 0)
PY
