#!/usr/bin/env python3
"""Draws the application's default icon, icons/32x32.png: an orange ring on a dark square,
every pixel opaque. Our own artwork; run again to regenerate it."""
import math
import struct
import sys
import zlib

SIZE = 32
BACKGROUND = (20, 26, 38)
RING = (232, 86, 58)
CENTRE = (240, 236, 226)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def coverage(distance, inner, outer):
    """Anti-aliased coverage of a band between two radii for a pixel at `distance`."""
    return max(0.0, min(1.0, outer - distance + 0.5)) * max(0.0, min(1.0, distance - inner + 0.5))


def pixel(x, y):
    d = math.hypot(x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2)
    colour = mix(BACKGROUND, RING, coverage(d, 8.0, 13.0))
    return mix(colour, CENTRE, max(0.0, min(1.0, 3.5 - d + 0.5)))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(v for p in row for v in (*p, 255)) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "icons/32x32.png"
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]))
