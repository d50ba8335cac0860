#!/usr/bin/env python3
"""Paints the program's icon from its vector description and writes the icon resources.

    make_icons.py ART OUTDIR [--preview FILE.png]

Writes into OUTDIR the seven icon images, in the order of the icon group:

    icon-1.bin  48 x 48, 24 bits, bitmap      icon-5.bin  48 x 48, 32 bits, bitmap
    icon-2.bin  32 x 32, 24 bits, bitmap      icon-6.bin  32 x 32, 32 bits, bitmap
    icon-3.bin  16 x 16, 24 bits, bitmap      icon-7.bin  16 x 16, 32 bits, bitmap
    icon-4.bin 256 x 256, 32 bits, PNG

and two icon group directories over them: group-AAA.bin, whose entries name the images 1 to 7,
and group-app.bin, whose entries name them 30001 to 30007 (the program file's own icon). The
resource script stores each file as it stands, so the bytes here are the bytes in the program.

Standard library only, so that a bare python3 builds the program.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

CANVAS = 256

# (size, bit count, PNG?) in the order of the group.
IMAGES = [
    (48, 24, False),
    (32, 24, False),
    (16, 24, False),
    (256, 32, True),
    (48, 32, False),
    (32, 32, False),
    (16, 32, False),
]
AAA_FIRST_ID = 1
APP_FIRST_ID = 30001

# Below this size the shapes marked "detail" are left out.
DETAIL_MIN_SIZE = 24


class ArtError(Exception):
    pass


def parse_colour(text):
    if not text.startswith("#") or len(text) not in (7, 9):
        raise ArtError(f"bad colour {text!r}")
    value = int(text[1:], 16)
    if len(text) == 7:
        value = (value << 8) | 0xFF
    return tuple(((value >> shift) & 0xFF) / 255.0 for shift in (24, 16, 8, 0))


class Shape:
    def __init__(self, bbox, inside, colour, detail):
        self.bbox = bbox  # x0, y0, x1, y1 in canvas units
        self.inside = inside  # (x, y) -> bool, canvas units
        self.colour = colour
        self.detail = detail


def make_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        dx = max(x0 + radius - x, 0.0, x - (x1 - radius))
        dy = max(y0 + radius - y, 0.0, y - (y1 - radius))
        return dx * dx + dy * dy <= radius * radius

    return (x0, y0, x1, y1), inside


def make_line(x0, y0, x1, y1, width):
    half = width / 2.0
    vx, vy = x1 - x0, y1 - y0
    length2 = vx * vx + vy * vy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * vx + (y - y0) * vy) / length2))
        dx, dy = x - (x0 + t * vx), y - (y0 + t * vy)
        return dx * dx + dy * dy <= half * half

    bbox = (min(x0, x1) - half, min(y0, y1) - half, max(x0, x1) + half, max(y0, y1) + half)
    return bbox, inside


def make_circle(cx, cy, r):
    def inside(x, y):
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return (cx - r, cy - r, cx + r, cy + r), inside


def make_poly(points):
    if len(points) < 3:
        raise ArtError("a polygon needs three points")

    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys)), inside


def parse_art(text):
    shapes = []
    for number, raw in enumerate(text.splitlines(), 1):
        # Colours start with '#' too, so only whole lines are comments.
        words = raw.split()
        if not words or words[0].startswith("#"):
            continue
        detail = words[0] == "detail"
        if detail:
            words = words[1:]
        kind, args = words[0], words[1:]
        try:
            if kind == "poly":
                colour = parse_colour(args[0])
                nums = [float(a) for a in args[1:]]
                if len(nums) % 2:
                    raise ArtError("odd number of coordinates")
                bbox, inside = make_poly(list(zip(nums[0::2], nums[1::2])))
            else:
                colour = parse_colour(args[-1])
                nums = [float(a) for a in args[:-1]]
                makers = {"rect": (make_rect, 5), "line": (make_line, 5), "circle": (make_circle, 3)}
                if kind not in makers:
                    raise ArtError(f"unknown shape {kind!r}")
                maker, count = makers[kind]
                if len(nums) != count:
                    raise ArtError(f"{kind} takes {count} numbers and a colour")
                bbox, inside = maker(*nums)
        except (ArtError, ValueError, IndexError) as error:
            raise ArtError(f"line {number}: {error}") from None
        shapes.append(Shape(bbox, inside, colour, detail))
    if not shapes:
        raise ArtError("no shapes")
    return shapes


def render(shapes, size):
    """Returns size*size straight-alpha RGBA pixels as floats, top row first."""
    scale = CANVAS / size
    samples = 4 if size <= 64 else 3
    offsets = [(i + 0.5) / samples for i in range(samples)]
    # Premultiplied colour and alpha.
    pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]
    for shape in shapes:
        if shape.detail and size < DETAIL_MIN_SIZE:
            continue
        r, g, b, a = shape.colour
        x0, y0, x1, y1 = shape.bbox
        px0, py0 = max(0, int(math.floor(x0 / scale))), max(0, int(math.floor(y0 / scale)))
        px1, py1 = min(size, int(math.ceil(x1 / scale))), min(size, int(math.ceil(y1 / scale)))
        for py in range(py0, py1):
            for px in range(px0, px1):
                hits = 0
                for oy in offsets:
                    y = (py + oy) * scale
                    for ox in offsets:
                        if shape.inside((px + ox) * scale, y):
                            hits += 1
                if hits == 0:
                    continue
                cover = a * hits / (samples * samples)
                p = pixels[py * size + px]
                keep = 1.0 - cover
                p[0] = r * cover + p[0] * keep
                p[1] = g * cover + p[1] * keep
                p[2] = b * cover + p[2] * keep
                p[3] = cover + p[3] * keep
    result = []
    for pr, pg, pb, pa in pixels:
        if pa <= 0.0:
            result.append((0, 0, 0, 0))
        else:
            result.append(tuple(round(min(1.0, c) * 255) for c in (pr / pa, pg / pa, pb / pa, pa)))
    return result


def and_mask(pixels, size, transparent):
    """The 1-bit mask of an icon image, bottom row first, rows padded to 32 bits."""
    stride = (size + 31) // 32 * 4
    out = bytearray()
    for row in range(size - 1, -1, -1):
        line = bytearray(stride)
        for x in range(size):
            if transparent(pixels[row * size + x]):
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def dib(pixels, size, bits):
    """An icon image as a device-independent bitmap: header, colour rows, then the AND mask."""
    colour = bytearray()
    for row in range(size - 1, -1, -1):
        line = bytearray()
        for r, g, b, a in pixels[row * size : (row + 1) * size]:
            if bits == 32:
                line += bytes((b, g, r, a))
            elif a >= 128:
                line += bytes((b, g, r))
            else:
                line += b"\0\0\0"
        line += bytes(-len(line) % 4)
        colour += line
    if bits == 32:
        mask = and_mask(pixels, size, lambda p: p[3] == 0)
    else:
        mask = and_mask(pixels, size, lambda p: p[3] < 128)
    header = struct.pack(
        "<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(colour) + len(mask), 0, 0, 0, 0
    )
    return header + bytes(colour) + mask


def png(pixels, width, height):
    """8-bit RGBA PNG, top row first, no filtering."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in range(height):
        raw.append(0)  # filter: none
        for p in pixels[row * width : (row + 1) * width]:
            raw += bytes(p)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )


def group(images, first_id):
    """An icon group directory: its header, then one 14-byte entry per image."""
    out = struct.pack("<HHH", 0, 1, len(images))
    for index, ((size, bits, _), data) in enumerate(images):
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHIH", side, side, 0, 0, 1, bits, len(data), first_id + index)
    return out


def write_if_changed(path, data):
    # Unchanged outputs keep their time stamps, so the resources are not compiled again for nothing.
    if not path.exists() or path.read_bytes() != data:
        path.write_bytes(data)


def main(argv):
    args = argv[1:]
    preview = None
    if "--preview" in args:
        at = args.index("--preview")
        preview = Path(args[at + 1])
        del args[at : at + 2]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    art, outdir = Path(args[0]), Path(args[1])
    try:
        shapes = parse_art(art.read_text(encoding="utf-8"))
    except (OSError, ArtError) as error:
        print(f"{art}: {error}", file=sys.stderr)
        return 1

    rendered = {}
    images = []
    for size, bits, compressed in IMAGES:
        if size not in rendered:
            rendered[size] = render(shapes, size)
        pixels = rendered[size]
        images.append(((size, bits, compressed), png(pixels, size, size) if compressed else dib(pixels, size, bits)))

    outdir.mkdir(parents=True, exist_ok=True)
    for index, (_, data) in enumerate(images, 1):
        write_if_changed(outdir / f"icon-{index}.bin", data)
    write_if_changed(outdir / "group-AAA.bin", group(images, AAA_FIRST_ID))
    write_if_changed(outdir / "group-app.bin", group(images, APP_FIRST_ID))

    if preview is not None:
        # Every size side by side on a light background, for looking at the art.
        width = sum(size for size in rendered) + 8 * (len(rendered) + 1)
        height = max(rendered) + 16
        sheet = [(236, 236, 240, 255)] * (width * height)
        left = 8
        for size, pixels in sorted(rendered.items(), reverse=True):
            for y in range(size):
                for x in range(size):
                    r, g, b, a = pixels[y * size + x]
                    bg = sheet[(y + 8) * width + left + x]
                    sheet[(y + 8) * width + left + x] = tuple(
                        round((c * a + d * (255 - a)) / 255) for c, d in zip((r, g, b), bg[:3])
                    ) + (255,)
            left += size + 8
        preview.write_bytes(png(sheet, width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
