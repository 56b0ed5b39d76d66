#!/usr/bin/env python3
"""Draws the program's icon (a blue rounded badge with a white play-wave "K" mark) and
writes resources/256x256.png, resources/app.ico (PNG-compressed entries 16..256) and the
smaller sizes as resources/icons/NxN.png, which the desktop's icon theme picks from by size.

Pure Python (zlib + struct), so the output is the same on every machine."""
import math
import os
import struct
import sys
import zlib


def render(size):
    """RGBA rows for one icon size, drawn with 4x4 supersampling."""
    ss = 4
    px = []
    r_corner = 0.22
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    u = (x + (sx + 0.5) / ss) / size
                    v = (y + (sy + 0.5) / ss) / size
                    c = sample(u, v, r_corner)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                rgb = [acc[i] / acc[3] for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes([int(round(rgb[0])), int(round(rgb[1])), int(round(rgb[2])), int(round(a * 255))])
        px.append(bytes(row))
    return px


def inside_rounded(u, v, r):
    cx = min(max(u, r), 1 - r)
    cy = min(max(v, r), 1 - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def sample(u, v, r):
    if not inside_rounded(u, v, r):
        return (0, 0, 0, 0.0)
    # Background: vertical gradient of the theme's blue, darker at the bottom.
    top = (47, 128, 210)
    bottom = (20, 62, 120)
    t = v
    base = tuple(top[i] * (1 - t) + bottom[i] * t for i in range(3))
    # Inner ring.
    d = math.hypot(u - 0.5, v - 0.5)
    if 0.36 <= d <= 0.40:
        base = tuple(min(255, c + 40) for c in base)
    # The "K": a stem and two arms, white.
    w = 0.055
    strokes = [
        (0.36, 0.26, 0.36, 0.74),
        (0.38, 0.52, 0.64, 0.26),
        (0.44, 0.46, 0.66, 0.74),
    ]
    for s in strokes:
        if seg_dist(u, v, *s) <= w:
            return (255, 255, 255, 1.0)
    # A small sound wave dot at the right.
    if math.hypot(u - 0.74, v - 0.50) <= 0.035:
        return (255, 200, 60, 1.0)
    return (base[0], base[1], base[2], 1.0)


def png_bytes(size):
    rows = render(size)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico_bytes(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, png in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + entries + data


# The sizes below 256 that app.ico holds; each is also written as a PNG of its own.
SMALL_SIZES = (16, 24, 32, 48, 64, 128)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "resources")
    os.makedirs(out, exist_ok=True)
    big = png_bytes(256)
    with open(os.path.join(out, "256x256.png"), "wb") as f:
        f.write(big)
    images = [(s, png_bytes(s)) for s in SMALL_SIZES] + [(256, big)]
    with open(os.path.join(out, "app.ico"), "wb") as f:
        f.write(ico_bytes(images))
    icons = os.path.join(out, "icons")
    os.makedirs(icons, exist_ok=True)
    for size, png in images[:-1]:
        with open(os.path.join(icons, f"{size}x{size}.png"), "wb") as f:
            f.write(png)
    print("wrote", os.path.join(out, "256x256.png"), "app.ico and", icons)


if __name__ == "__main__":
    main()
