#!/usr/bin/env python3
"""Draws the logo of the About page and writes it as an 88 x 88 RGBA PNG, and at twice that size for
screens that scale by 2 (logo@2x.png, 176 x 176), from the same drawing.

The picture: a round badge in a teal-to-indigo gradient with a light rim, and on it a white "Q"
whose tail is a short run of data bits (squares that shrink as they go, for compression). The
badge has a fine grain so it does not look flat.

Only the Python standard library is used, and the output is the same on every run, so the
committed logo.png can always be remade:

    python3 resources/logo/make_logo.py [FOLDER]        (default: the folder of this script)
"""
import math
import os
import struct
import sys
import zlib

SIZE = 88
SUPERSAMPLE = 4  # samples per pixel side, for smooth edges

CENTRE = SIZE / 2.0
BADGE_RADIUS = 42.5
RIM_WIDTH = 2.2
Q_CENTRE = CENTRE - 3.0  # the Q sits a little up and left, leaving room for its tail
RING_OUTER = 22.5
RING_INNER = 14.0

TOP_COLOUR = (22, 160, 170)
BOTTOM_COLOUR = (52, 48, 150)
RIM_COLOUR = (200, 240, 245)
INK_COLOUR = (255, 255, 255)
SHADOW_COLOUR = (10, 20, 60)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def diagonal(x, y):
    """Coordinates along and across the diagonal from the Q's centre to the lower right."""
    h = math.sqrt(0.5)
    px, py = x - Q_CENTRE, y - Q_CENTRE
    return (px + py) * h, (py - px) * h


def inside_tail(x, y):
    """The Q's tail: a thick bar from the ring towards the lower right."""
    along, across = diagonal(x, y)
    return 9.0 <= along <= 25.0 and abs(across) <= 4.0


# The tail ends in data bits: (distance along the diagonal, half side) of squares that shrink.
BITS = [(29.5, 3.0), (36.0, 2.3), (41.0, 1.6)]


def inside_bits(x, y):
    along, across = diagonal(x, y)
    return any(abs(along - at) <= half and abs(across) <= half for at, half in BITS)


def inside_q(x, y):
    r = math.hypot(x - Q_CENTRE, y - Q_CENTRE)
    return RING_INNER <= r <= RING_OUTER or inside_tail(x, y) or inside_bits(x, y)


def grain(px, py):
    """A fixed pseudo-random value in [-1, 1] for a pixel (a small integer hash)."""
    h = (px * 73856093) ^ (py * 19349663) ^ 0x5BD1E995
    h = (h ^ (h >> 13)) * 0x27D4EB2D & 0xFFFFFFFF
    h ^= h >> 15
    return (h & 0xFFFF) / 32767.5 - 1.0


def sample(x, y):
    """Colour and coverage of one sample point: ((r, g, b), alpha in 0..1)."""
    r = math.hypot(x - CENTRE, y - CENTRE)
    if inside_q(x, y):
        return INK_COLOUR, 1.0
    # The Q's soft shadow, offset to the lower right, drawn on the badge only.
    shadowed = r <= BADGE_RADIUS and inside_q(x - 1.5, y - 1.5)
    if r <= BADGE_RADIUS - RIM_WIDTH:
        t = (y - (CENTRE - BADGE_RADIUS)) / (2 * BADGE_RADIUS)
        colour = mix(TOP_COLOUR, BOTTOM_COLOUR, t)
        # A light sheen in the upper left third.
        sheen = max(0.0, 1.0 - math.hypot(x - 30.0, y - 24.0) / 34.0)
        colour = mix(colour, (255, 255, 255), 0.22 * sheen * sheen)
        if shadowed:
            colour = mix(colour, SHADOW_COLOUR, 0.35)
        return colour, 1.0
    if r <= BADGE_RADIUS:
        return RIM_COLOUR, 1.0
    return (0.0, 0.0, 0.0), 0.0


def render(scale=1):
    """Returns SIZE * scale rows of SIZE * scale (r, g, b, a) byte tuples."""
    rows = []
    step = 1.0 / SUPERSAMPLE
    for py in range(SIZE * scale):
        row = []
        for px in range(SIZE * scale):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    colour, alpha = sample((px + (sx + 0.5) * step) / scale, (py + (sy + 0.5) * step) / scale)
                    cover += alpha
                    for i in range(3):
                        acc[i] += colour[i] * alpha
            n = SUPERSAMPLE * SUPERSAMPLE
            if cover == 0.0:
                row.append((0, 0, 0, 0))
                continue
            colour = [c / cover for c in acc]  # straight (not premultiplied) alpha
            if colour != list(INK_COLOUR):
                g = 8.0 * grain(px, py)
                colour = [c + g for c in colour]
            row.append(tuple(max(0, min(255, round(c))) for c in colour) + (round(255 * cover / n),))
        rows.append(row)
    return rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows):
    """PNG scanlines, each with the filter that makes it smallest by the usual sum heuristic."""
    bpp = 4
    out = bytearray()
    previous = bytes(len(rows) * bpp)
    for row in rows:
        raw = bytes(v for pixel in row for v in pixel)
        candidates = []
        for kind in range(5):
            line = bytearray()
            for i, x in enumerate(raw):
                a = raw[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
                line.append((x - predictor) & 0xFF)
            cost = sum(v if v < 128 else 256 - v for v in line)
            candidates.append((cost, kind, line))
        _, kind, line = min(candidates)
        out.append(kind)
        out += line
        previous = raw
    return bytes(out)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows):
    header = struct.pack(">IIBBBBB", len(rows), len(rows), 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    physical = struct.pack(">IIB", 2835, 2835, 1)  # 72 dpi, in pixels per metre
    # The sRGB white point and primaries, times 100000.
    chromaticity = struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"pHYs", physical)
            + chunk(b"cHRM", chromaticity)
            + chunk(b"IDAT", zlib.compress(filter_rows(rows), 9))
            + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for scale, name in ((1, "logo.png"), (2, "logo@2x.png")):
        output = os.path.join(folder, name)
        data = png(render(scale))
        with open(output, "wb") as f:
            f.write(data)
        print(f"{output}: {len(data)} bytes")


if __name__ == "__main__":
    main()
