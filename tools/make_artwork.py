#!/usr/bin/env python3
"""Draws the program's PNG pictures into app/resources/png/ (run by hand; the outputs are
committed). Pictures drawn at several scales go to png/<scale>/<name>, single-scale ones to
png/<name>. Each picture is a few flat shapes, anti-aliased by sampling every pixel 4 x 4 times.

    python3 tools/make_artwork.py [resource folder]
"""
import math
import os
import struct
import sys
import zlib

SCALES = (100, 125, 150, 200, 300, 400)
SAMPLES = 4

INK = (0x3a, 0x3a, 0x3a)
DARK_INK = (0xda, 0xda, 0xda)
GREEN = (0x2e, 0x9e, 0x44)
RED = (0xd0, 0x34, 0x34)
BLUE = (0x2f, 0x7f, 0xd8)
YELLOW = (0xf2, 0xc0, 0x1e)
WHITE = (0xff, 0xff, 0xff)
TEAL = (0x2b, 0xb5, 0xa8)
PALE = (0xe6, 0xee, 0xf0)


# --- Shapes: functions (x, y) -> bool in the picture's own units (0 .. size). ---

def segment(ax, ay, bx, by, width):
    half = width / 2.0
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= half * half
    return inside


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def rect(x0, y0, x1, y1, radius=0.0):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def frame(x0, y0, x1, y1, width, radius=0.0):
    outer = rect(x0, y0, x1, y1, radius)
    inner = rect(x0 + width, y0 + width, x1 - width, y1 - width, max(0.0, radius - width))
    return lambda x, y: outer(x, y) and not inner(x, y)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width, start=None, end=None):
    """A ring of that width around radius r; with start/end (degrees, clockwise from the top) an arc."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > width / 2.0:
            return False
        if start is None:
            return True
        angle = math.degrees(math.atan2(x - cx, cy - y)) % 360.0
        return (angle - start) % 360.0 <= (end - start) % 360.0
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


# --- Pictures: (size in pixels at 100 %, [(shape, colour), ...] in units of that size). ---

def tick(ink):
    return 16, [(polyline([(3, 8.5), (6.5, 12), (13, 4.5)], 2.4), GREEN)]


def cross(ink):
    return 16, [(segment(4, 4, 12, 12, 2.4), RED), (segment(12, 4, 4, 12, 2.4), RED)]


def arrow(up):
    def picture(ink):
        tip, tail = (3, 13) if up else (13, 3)
        wing = 7.5 if up else 8.5
        return 16, [(segment(8, tip, 8, tail, 2.2), BLUE),
                    (polyline([(3.5, wing), (8, tip), (12.5, wing)], 2.2), BLUE)]
    return picture


def plus(ink):
    return 16, [(segment(8, 3, 8, 13, 2.4), GREEN), (segment(3, 8, 13, 8, 2.4), GREEN)]


def delete(ink):
    return 16, [(rect(2.5, 3, 13.5, 4.6, 0.5), ink), (rect(6, 1.5, 10, 3.5, 0.5), ink),
                (frame(4, 5, 12, 14.5, 1.4, 1.0), ink),
                (segment(6.7, 7, 6.7, 12.5, 1.1), ink), (segment(9.3, 7, 9.3, 12.5, 1.1), ink)]


def info(ink):
    return 16, [(disc(8, 8, 7), BLUE), (disc(8, 4.6, 1.2), WHITE), (rect(7, 6.6, 9, 12.2, 0.4), WHITE)]


def big_warning(ink):
    return 32, [(polygon([(16, 2.5), (30.5, 28.5), (1.5, 28.5)]), YELLOW),
                (rect(14.5, 10, 17.5, 20.5, 1.0), (0x22, 0x22, 0x22)),
                (disc(16, 24.3, 1.8), (0x22, 0x22, 0x22))]


def logo(ink):
    # A dial: a pale ring open at the bottom, its upper range in the accent colour, a needle.
    return 150, [(ring(75, 75, 58, 12, 225, 135), PALE),
                 (ring(75, 75, 58, 12, 45, 135), TEAL),
                 (segment(75, 75, 112, 38, 7), TEAL),
                 (disc(75, 75, 11), PALE),
                 (rect(52, 120, 98, 127, 3.5), PALE)]


def dock_site(side, hover):
    def picture(ink):
        fill = BLUE if hover else ink
        panes = {"left": (5, 5, 13, 27), "right": (19, 5, 27, 27), "top": (5, 5, 27, 13),
                 "bottom": (5, 19, 27, 27), "inside": (5, 5, 27, 27), "insert": (13.5, 5, 18.5, 27)}
        x0, y0, x1, y1 = panes[side]
        return 32, [(frame(3, 3, 29, 29, 2, 2), ink), (rect(x0, y0, x1, y1, 0.8), fill)]
    return picture


def dock_close(ink):
    return 16, [(segment(4.5, 4.5, 11.5, 11.5, 1.8), ink), (segment(11.5, 4.5, 4.5, 11.5, 1.8), ink)]


def dock_pinned(ink):
    # A pin standing up.
    return 16, [(segment(6, 2, 10, 2, 1.6), ink), (rect(6.2, 2, 9.8, 8, 0.4), ink),
                (polygon([(4.5, 10.5), (6.2, 7.5), (9.8, 7.5), (11.5, 10.5)]), ink),
                (segment(8, 10, 8, 14.5, 1.4), ink)]


def dock_autohide(ink):
    # The same pin lying on its side: the window slides away.
    _, shapes = dock_pinned(ink)
    return 16, [((lambda s: lambda x, y: s(16 - y, x))(shape), colour) for shape, colour in shapes]


SIX_SCALE = {
    "tick.png": tick, "cross.png": cross, "arrow-up.png": arrow(True), "arrow-down.png": arrow(False),
    "plus.png": plus, "delete.png": delete, "info.png": info, "kelm_logo_150.png": logo,
    "dock_close.png": dock_close, "dock_pinned.png": dock_pinned, "dock_autohide.png": dock_autohide,
}
for _side in ("left", "right", "top", "bottom", "inside"):
    SIX_SCALE["dock_%s.png" % _side] = dock_site(_side, False)
    SIX_SCALE["dock_%s_hover.png" % _side] = dock_site(_side, True)
SINGLE_SCALE = {"big_warning.png": big_warning, "dock_insert.png": dock_site("insert", False),
                "dock_insert_hover.png": dock_site("insert", True)}
# Pictures whose ink changes in the dark theme also come as "dark-" + name.
DARK = ("delete.png",) + tuple("dock_%s%s.png" % (s, h) for s in ("left", "right", "top", "bottom", "inside")
                               for h in ("", "_hover"))


def rasterise(picture, ink, scale):
    size, shapes = picture(ink)
    pixels = round(size * scale / 100)
    unit = size / pixels
    rows = []
    for py in range(pixels):
        row = bytearray([0])
        for px in range(pixels):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * unit
                    y = (py + (sy + 0.5) / SAMPLES) * unit
                    for shape, colour in reversed(shapes):
                        if shape(x, y):
                            r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
                            break
            n = SAMPLES * SAMPLES
            row += bytes((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(bytes(row))
    return pixels, b"".join(rows)


def png(width, data):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, width, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")


def write(path, picture, ink, scale):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    width, data = rasterise(picture, ink, scale)
    with open(path, "wb") as out:
        out.write(png(width, data))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "app", "resources")
    for name, picture in SIX_SCALE.items():
        for scale in SCALES:
            write(os.path.join(root, "png", str(scale), name), picture, INK, scale)
            if name in DARK:
                write(os.path.join(root, "png", str(scale), "dark-" + name), picture, DARK_INK, scale)
    for name, picture in SINGLE_SCALE.items():
        write(os.path.join(root, "png", name), picture, INK, 100)


if __name__ == "__main__":
    main()
