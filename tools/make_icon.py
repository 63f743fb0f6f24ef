#!/usr/bin/env python3
"""Draws the application icon (a monitor showing "VT") and writes icon/vt.ico,
the desktop's icon in the hicolor sizes (icon/hicolor/NxN/apps/vantrel.png,
16 to 256 pixels) and its scalable form (icon/hicolor/scalable/apps/vantrel.svg).

Standard library only. Each size is rendered from the same vector shapes with
supersampling; 16, 32 and 48 pixels are stored as 32-bit BMP entries, 256 as a
PNG entry, as Windows and the toolkit's ICO reader expect. The SVG is the same
shapes as the sizes above 16 pixels draw them (the 16-pixel one has a thicker
glyph and a smaller screen).

    python3 tools/make_icon.py [output folder]
"""

import struct
import sys
import zlib
from pathlib import Path

ICO_SIZES = (16, 32, 48, 256)
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

BEZEL = (38, 50, 56)
SCREEN_TOP = (33, 150, 243)
SCREEN_BOTTOM = (13, 71, 161)
STAND = (84, 110, 122)
GLYPH = (255, 255, 255)


# A shape is data, so that the pixels and the SVG come from the same numbers:
# ("rect", x0, y0, x1, y1, radius) or ("polygon", [(x, y), ...]), the points
# of a polygon clockwise (y down), in unit coordinates.

def inside_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def inside_polygon(points):
    """Inside when right of every edge of the convex polygon."""
    edges = list(zip(points, points[1:] + points[:1]))

    def inside(x, y):
        for (ax, ay), (bx, by) in edges:
            if (bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0:
                return False
        return True
    return inside


def inside_shape(shape):
    return inside_rect(*shape[1:]) if shape[0] == "rect" else inside_polygon(shape[1])


def screen_colour(y, top, bottom):
    t = min(max((y - top) / (bottom - top), 0.0), 1.0)
    return tuple(round(a + (b - a) * t) for a, b in zip(SCREEN_TOP, SCREEN_BOTTOM))


def geometry(size):
    """The screen's box and (shapes, fill) from back to front; fill is a colour or "screen"."""
    small = size <= 16
    sx0, sy0, sx1, sy1 = (0.11, 0.15, 0.89, 0.66) if small else (0.09, 0.14, 0.91, 0.67)
    # "VT", bold, centred on the screen.
    stroke = 0.095 if small else 0.085
    gt, gb = sy0 + (sy1 - sy0) * 0.2, sy0 + (sy1 - sy0) * 0.8
    w = stroke * (1.05 if small else 1.25)  # horizontal width of a slanted arm
    vx0, vx1, vc = 0.20, 0.49, 0.345
    v = [("polygon", [(vx0, gt - stroke / 2), (vx0 + w, gt - stroke / 2), (vc + w / 2, gb + stroke / 2),
                      (vc - w / 2, gb + stroke / 2)]),
         ("polygon", [(vx1 - w, gt - stroke / 2), (vx1, gt - stroke / 2), (vc + w / 2, gb + stroke / 2),
                      (vc - w / 2, gb + stroke / 2)])]
    t = [("polygon", [(0.53, gt - stroke / 2), (0.80, gt - stroke / 2), (0.80, gt + stroke / 2),
                      (0.53, gt + stroke / 2)]),
         ("polygon", [(0.665 - stroke / 2, gt), (0.665 + stroke / 2, gt),
                      (0.665 + stroke / 2, gb + stroke / 2), (0.665 - stroke / 2, gb + stroke / 2)])]
    return (sy0, sy1), [
        ([("polygon", [(0.43, 0.73), (0.57, 0.73), (0.60, 0.86), (0.40, 0.86)])], STAND),
        ([("rect", 0.24, 0.84, 0.76, 0.93, 0.035)], STAND),
        ([("rect", 0.03, 0.08, 0.97, 0.74, 0.08)], BEZEL),
        ([("rect", sx0, sy0, sx1, sy1, 0.02)], "screen"),
        (v, GLYPH),
        (t, GLYPH),
    ]


def layers(size):
    """(inside test, colour or colour function) from back to front, in unit coordinates."""
    (sy0, sy1), parts = geometry(size)
    out = []
    for shapes, fill in parts:
        tests = [inside_shape(s) for s in shapes]
        colour = (lambda x, y: screen_colour(y, sy0, sy1)) if fill == "screen" else fill
        out.append(((lambda x, y, tests=tests: any(t(x, y) for t in tests)), colour))
    return out


def svg_text():
    """The large layout as SVG, on a 256-unit canvas."""
    scale = 256
    (sy0, sy1), parts = geometry(scale)

    def n(v):
        return f"{v * scale:.2f}".rstrip("0").rstrip(".")

    def hex_colour(c):
        return "#{:02x}{:02x}{:02x}".format(*c)

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<svg xmlns="http://www.w3.org/2000/svg" width="{scale}" height="{scale}" viewBox="0 0 {scale} {scale}">',
             '  <title>Vantrel</title>',
             f'  <linearGradient id="screen" x1="0" y1="{n(sy0)}" x2="0" y2="{n(sy1)}" gradientUnits="userSpaceOnUse">',
             f'    <stop offset="0" stop-color="{hex_colour(SCREEN_TOP)}"/>',
             f'    <stop offset="1" stop-color="{hex_colour(SCREEN_BOTTOM)}"/>',
             '  </linearGradient>']
    for shapes, fill in parts:
        paint = "url(#screen)" if fill == "screen" else hex_colour(fill)
        for shape in shapes:
            if shape[0] == "rect":
                x0, y0, x1, y1, r = shape[1:]
                lines.append(f'  <rect x="{n(x0)}" y="{n(y0)}" width="{n(x1 - x0)}" height="{n(y1 - y0)}" '
                             f'rx="{n(r)}" fill="{paint}"/>')
            else:
                points = " ".join(f"{n(x)},{n(y)}" for x, y in shape[1])
                lines.append(f'  <polygon points="{points}" fill="{paint}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def render(size):
    """Rows of RGBA tuples, top row first."""
    n = 8 if size <= 48 else 3
    shapes = layers(size)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    colour = None
                    for shape, fill in shapes:
                        if shape(x, y):
                            colour = fill(x, y) if callable(fill) else fill
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1.0
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / (n * n))))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp_bytes(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def ico_bytes(images):
    count = len(images)
    out = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    data = b""
    for size, blob in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    return out + data


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "icon"
    rendered = {size: render(size) for size in sorted(set(ICO_SIZES) | set(HICOLOR_SIZES))}
    folder.mkdir(parents=True, exist_ok=True)
    images = [(size, png_bytes(rendered[size]) if size >= 256 else bmp_bytes(rendered[size])) for size in ICO_SIZES]
    (folder / "vt.ico").write_bytes(ico_bytes(images))
    for size in HICOLOR_SIZES:
        apps = folder / "hicolor" / f"{size}x{size}" / "apps"
        apps.mkdir(parents=True, exist_ok=True)
        (apps / "vantrel.png").write_bytes(png_bytes(rendered[size]))
    scalable = folder / "hicolor" / "scalable" / "apps"
    scalable.mkdir(parents=True, exist_ok=True)
    (scalable / "vantrel.svg").write_text(svg_text())
    print(f"wrote {folder / 'vt.ico'} ({', '.join(str(s) for s in ICO_SIZES)} px) and "
          f"{folder / 'hicolor'} ({', '.join(str(s) for s in HICOLOR_SIZES)} px and scalable)")


if __name__ == "__main__":
    main()
