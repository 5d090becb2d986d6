#!/usr/bin/env python3
"""Draws the program icon "ikona" at 16, 24, 32, 48, 64, 128 and 256 pixels, and as SVG.

The picture: a rounded amber tile holding a stack of three pale bars (a binary image) that two
dark arrows squeeze from above and below (compression). It is drawn from shapes in a unit square,
sampled 8 x 8 times per pixel, so every size comes from the same drawing.

Writes ikona-<size>.png for the desktop's icon theme (launchers and app grids take 64 to 256
pixels, and twice that on HiDPI screens) and ikona.svg, the same shapes as a scalable picture;
ikona.ico (the four small sizes, 32-bit bitmaps with alpha) that the program carries inside
itself, and ikona-windows.ico for the Windows executables' icon group: the same four bitmaps, the
256 pixel picture stored as PNG as Windows expects at that size, and for displays of 16 and 256
colours the 32, 24 and 16 pixel pictures with 4 and 8 bits a pixel (each colour the nearest of the
palette, a pixel transparent when it is less than half covered). Only the standard library is
used. Run it from anywhere; the files land beside this script.
"""
import os
import struct
import zlib

SIZES = (16, 24, 32, 48)  # in the icon files
DESKTOP_SIZES = SIZES + (64, 128, 256)  # for the icon theme
LARGE_SIZE = 256  # Windows only: Explorer's large views and high-DPI task bars
PALETTE_SIZES = (16, 24, 32)  # Windows only: the sizes drawn again with 16 and 256 colours

# The 16 colours every Windows display can show (the VGA palette, in the system's order).
PALETTE_16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
              (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
              (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
# 256 colours: those 16, a 6 x 6 x 6 colour cube and 24 greys between black and white.
PALETTE_256 = (PALETTE_16 + [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
               + [(round(255 * (i + 1) / 25),) * 3 for i in range(24)])
SAMPLES = 8

TILE_TOP = (0xF6, 0xB1, 0x3C)
TILE_BOTTOM = (0xD9, 0x6A, 0x12)
TILE_EDGE = (0x8A, 0x3E, 0x08)
BAR = (0xFF, 0xF7, 0xE6)
ARROW = (0x3B, 0x22, 0x10)


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def arrow(x, y, tip_y, base_y):
    """A downward or upward arrow centred on x = 0.5: a shaft and a head ending at tip_y."""
    head = 0.10
    direction = 1 if tip_y > base_y else -1
    neck_y = tip_y - direction * head
    if inside_triangle(x, y, (0.5 - 0.13, neck_y), (0.5 + 0.13, neck_y), (0.5, tip_y)):
        return True
    low, high = sorted((base_y, neck_y))
    return abs(x - 0.5) <= 0.045 and low <= y <= high


def colour_at(x, y):
    """Colour (r, g, b, a) of the point (x, y) of the unit square, y growing downwards."""
    if not inside_rounded_rect(x, y, 0.04, 0.04, 0.96, 0.96, 0.18):
        return (0, 0, 0, 0)
    if not inside_rounded_rect(x, y, 0.085, 0.085, 0.915, 0.915, 0.14):
        return TILE_EDGE + (255,)
    if arrow(x, y, 0.36, 0.13) or arrow(x, y, 0.64, 0.87):
        return ARROW + (255,)
    for top in (0.385, 0.47, 0.555):
        if inside_rounded_rect(x, y, 0.2, top, 0.8, top + 0.06, 0.025):
            return BAR + (255,)
    t = (y - 0.085) / 0.83
    return tuple(round(a + (b - a) * t) for a, b in zip(TILE_TOP, TILE_BOTTOM)) + (255,)


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def svg_text():
    """The drawing of colour_at as SVG, in a 256 unit square."""
    def u(v):
        return round(v * 256, 2)

    def rounded(left, top, right, bottom, radius, fill):
        return (f'<rect x="{u(left)}" y="{u(top)}" width="{u(right - left)}" height="{u(bottom - top)}" '
                f'rx="{u(radius)}" fill="{fill}"/>')

    def arrow_shapes(tip_y, base_y):
        head = 0.10
        direction = 1 if tip_y > base_y else -1
        neck_y = tip_y - direction * head
        low, high = sorted((base_y, neck_y))
        colour = hex_colour(ARROW)
        return [f'<rect x="{u(0.5 - 0.045)}" y="{u(low)}" width="{u(0.09)}" height="{u(high - low)}" fill="{colour}"/>',
                f'<polygon points="{u(0.5 - 0.13)},{u(neck_y)} {u(0.5 + 0.13)},{u(neck_y)} {u(0.5)},{u(tip_y)}" '
                f'fill="{colour}"/>']

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
             '<defs><linearGradient id="tile" gradientUnits="userSpaceOnUse" '
             f'x1="0" y1="{u(0.085)}" x2="0" y2="{u(0.915)}">'
             f'<stop offset="0" stop-color="{hex_colour(TILE_TOP)}"/>'
             f'<stop offset="1" stop-color="{hex_colour(TILE_BOTTOM)}"/></linearGradient></defs>',
             rounded(0.04, 0.04, 0.96, 0.96, 0.18, hex_colour(TILE_EDGE)),
             rounded(0.085, 0.085, 0.915, 0.915, 0.14, "url(#tile)")]
    for top in (0.385, 0.47, 0.555):
        parts.append(rounded(0.2, top, 0.8, top + 0.06, 0.025, hex_colour(BAR)))
    parts += arrow_shapes(0.36, 0.13) + arrow_shapes(0.64, 0.87)
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def render(size):
    """Rows of (r, g, b, a) pixels, top row first, averaged over SAMPLES x SAMPLES points."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = colour_at((px + (sx + 0.5) / SAMPLES) / size,
                                           (py + (sy + 0.5) / SAMPLES) / size)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            alpha = total[3]
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / alpha) for c in total[:3]) +
                           (round(alpha / (SAMPLES * SAMPLES)),))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib_bytes(rows):
    """A 32-bit icon bitmap: header (double height for the mask), BGRA rows bottom-up, AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def palette_dib_bytes(rows, palette):
    """A 4- or 8-bit icon bitmap: header, palette, colour indices bottom-up, AND mask."""
    size = len(rows)
    bits = 4 if len(palette) == 16 else 8
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)

    def nearest(pixel):
        return min(range(len(palette)),
                   key=lambda i: sum((c - p) ** 2 for c, p in zip(pixel[:3], palette[i])))

    stride = ((size * bits + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, pixel in enumerate(row):
            index = nearest(pixel) if pixel[3] >= 128 else 0
            if bits == 8:
                line[x] = index
            else:
                line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += line
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + colours + bytes(pixels) + bytes(mask)


def ico_bytes(images):
    """An icon file holding the images {(size, bits per pixel): bitmap or PNG bytes}, largest and
    deepest first."""
    entries = sorted(images.items(), reverse=True)
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    data = b""
    for (size, bits), image in entries:
        # A size of 256 is written as 0, and so is the colour count of any but 4-bit images.
        colours = 16 if bits == 4 else 0
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(image), offset)
        data += image
        offset += len(image)
    return directory + data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    bitmaps = {}
    pictures = {}
    for size in DESKTOP_SIZES:
        rows = render(size)
        pictures[size] = rows
        with open(os.path.join(here, f"ikona-{size}.png"), "wb") as f:
            f.write(png_bytes(rows))
        if size in SIZES:
            bitmaps[(size, 32)] = dib_bytes(rows)
    with open(os.path.join(here, "ikona.svg"), "w") as f:
        f.write(svg_text())
    with open(os.path.join(here, "ikona.ico"), "wb") as f:
        f.write(ico_bytes(bitmaps))
    windows = {**bitmaps, (LARGE_SIZE, 32): png_bytes(render(LARGE_SIZE))}
    for size in PALETTE_SIZES:
        windows[(size, 8)] = palette_dib_bytes(pictures[size], PALETTE_256)
        windows[(size, 4)] = palette_dib_bytes(pictures[size], PALETTE_16)
    with open(os.path.join(here, "ikona-windows.ico"), "wb") as f:
        f.write(ico_bytes(windows))

if __name__ == "__main__":
    main()
