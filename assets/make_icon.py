#!/usr/bin/env python3
"""Draws Quorvel's application icon and writes it as a Windows .ico (16, 24, 32, 48 and 256 px).

    make_icon.py THEME_COLORS_DEF OUT.ico [--png-dir DIR]

The colours are the window's own: src/ui/theme_colors.def, the list that src/ui/theme.h makes its
colour constants of. The picture is the window in small: a dark rounded tile with a thin border, a
play triangle and the red record dot. Every size is drawn from the same shapes (no scaling of a
bitmap), 8x8 samples a pixel, and written with the standard library alone, so the same input always
gives the same bytes. The small sizes are 32-bit DIBs with their mask, which every Windows loader
reads; 256 px is PNG, as Windows Vista and later store it.
"""
import os
import re
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
SAMPLES = 8


def theme_colours(path):
    """{name: (r, g, b)} from lines THEME_COLOR(NAME, 0xRRGGBB), each with at most a // comment after it."""
    colours = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            row = line.split("//", 1)[0].strip()
            if not row:
                continue
            match = re.fullmatch(r"THEME_COLOR\((\w+), 0x([0-9A-Fa-f]{6})\)", row)
            if not match:
                sys.exit(f"make_icon.py: {path}, line {number}: not THEME_COLOR(NAME, 0xRRGGBB): {row}")
            name, value = match.groups()
            colours[name] = tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))
    if not colours:
        sys.exit(f"make_icon.py: no colours found in {path}")
    return colours


def rounded_box(x, y, half, radius):
    """Signed distance from (x, y) to a square of half-width `half` centred at 0 with rounded corners."""
    qx = abs(x) - (half - radius)
    qy = abs(y) - (half - radius)
    outside = (max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2) ** 0.5
    return outside + min(max(qx, qy), 0.0) - radius


def triangle(x, y, points):
    """Negative inside the triangle given counter-clockwise or clockwise: the largest edge distance."""
    worst = -1e9
    n = len(points)
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1] for i in range(n))
    sign = 1.0 if area > 0 else -1.0
    for i in range(n):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        length = (ex * ex + ey * ey) ** 0.5
        # Outward normal distance of the point from this edge.
        worst = max(worst, sign * ((x - ax) * ey - (y - ay) * ex) / length)
    return worst


def layers(colours, size):
    """The shapes from back to front, in a frame of -1..1 across the icon: (distance function, colour)."""
    # Thin strokes must stay one whole pixel at the small sizes.
    border = max(2.0 / size, 0.06)
    tile = 0.94
    radius = 0.26
    play = [(-0.36, -0.46), (-0.36, 0.46), (0.44, 0.0)]
    dot = (0.50, -0.50)
    dot_radius = 0.25 if size > 24 else 0.30
    return [
        (lambda x, y: rounded_box(x, y, tile, radius), colours["LINE"]),
        (lambda x, y: rounded_box(x, y, tile - border, radius - border), colours["BG"]),
        (lambda x, y: triangle(x, y, play), colours["CYAN"]),
        # A ring of the tile's colour keeps the dot apart from the triangle at every size.
        (lambda x, y: ((x - dot[0]) ** 2 + (y - dot[1]) ** 2) ** 0.5 - dot_radius - border, colours["BG"]),
        (lambda x, y: ((x - dot[0]) ** 2 + (y - dot[1]) ** 2) ** 0.5 - dot_radius, colours["RED"]),
    ]


def render(colours, size):
    """RGBA rows, top to bottom."""
    shapes = layers(colours, size)
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    rows = []
    # A pixel whose centre lies further than its half-diagonal from every edge is one colour.
    margin = 1.5 / size
    for py in range(size):
        row = []
        for px in range(size):
            cx, cy = (px + 0.5) / size * 2.0 - 1.0, (py + 0.5) / size * 2.0 - 1.0
            distances = [inside(cx, cy) for inside, _ in shapes]
            if min(abs(d) for d in distances) > margin:
                colour = None
                for d, (_, c) in zip(distances, shapes):
                    if d <= 0.0:
                        colour = c
                row.append((*colour, 255) if colour else (0, 0, 0, 0))
                continue
            r = g = b = a = 0.0
            for oy in offsets:
                y = (py + oy) / size * 2.0 - 1.0
                for ox in offsets:
                    x = (px + ox) / size * 2.0 - 1.0
                    colour = None
                    for inside, c in shapes:
                        if inside(x, y) <= 0.0:
                            colour = c
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1.0
            n = SAMPLES * SAMPLES
            if a:
                # Colour averaged over the covered samples only: an edge fades in alpha, not towards black.
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def dib(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def png(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) not in (3, 5) or (len(argv) == 5 and argv[3] != "--png-dir"):
        sys.exit(__doc__)
    colours = theme_colours(argv[1])
    images = []
    for size in SIZES:
        rows = render(colours, size)
        images.append((size, png(rows) if size >= 256 else dib(rows)))
        if len(argv) == 5:
            os.makedirs(argv[4], exist_ok=True)
            with open(os.path.join(argv[4], f"icon-{size}.png"), "wb") as out:
                out.write(png(rows))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    data += b"".join(blob for _, blob in images)
    tmp = argv[2] + ".tmp"
    with open(tmp, "wb") as out:
        out.write(data)
    os.replace(tmp, argv[2])


if __name__ == "__main__":
    main(sys.argv)
