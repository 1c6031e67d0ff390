#!/usr/bin/env python3
"""make_demo.py: one week of demo entries for vek, and the settings that point at them.

Writes into OUT:
  day0.bmp .. day6.bmp   8-bit palettized bitmaps: a white background (which vek leaves
                         undrawn, so the desktop shows through) and a motif of its own colour
                         each day, in a few sizes
  day0.wav .. day6.wav   short PCM tunes, a different one each day
  demo.reg               the settings: the switch on, seven entries, a start date DAYS_AGO
                         days and some hours back, and the paths of the files above
  desktop.ppm            (with --desktop) a desktop background to look at the popup over

Usage: make_demo.py OUT [--days-ago N] [--desktop]
"""

import argparse
import math
import os
import struct
import sys
import time

WHITE = (255, 255, 255)
SAMPLE_RATE = 22050
MAX_PATH = 260  # the program reads paths into 260-byte buffers, NUL included
PRODUCT_KEY = r"HKEY_CURRENT_USER\Software\Torvelin\Quillory"


# --- Motifs: each is (width, height, colour, inside(x, y) -> shade in 0..1 or None) -------------

def sun(x, y):
    r = math.hypot(x, y)
    if r < 0.45:
        return 1.0 - r
    angle = math.atan2(y, x)
    if r < 0.9 and math.cos(angle * 12) > 0.6:  # twelve rays
        return 0.4
    return None


def heart(x, y):
    y = -y + 0.1
    v = (x * x + y * y - 0.35) ** 3 - x * x * y ** 3 * 1.2
    return 0.5 + 0.5 * (1 - math.hypot(x + 0.3, y - 0.3)) if v < 0 else None


def star(x, y):
    r = math.hypot(x, y)
    angle = math.atan2(y, x) + math.pi / 2
    edge = 0.35 + 0.6 * abs(math.cos(angle * 2.5)) ** 3  # five points
    return 1.0 - r / edge * 0.6 if r < edge else None


def flower(x, y):
    r = math.hypot(x, y + 0.15)
    angle = math.atan2(y + 0.15, x)
    if r < 0.15:
        return 0.2
    if r < 0.35 + 0.2 * math.cos(angle * 6):
        return 0.9 - r
    if abs(x) < 0.04 and y > 0.2:  # the stem
        return 0.05
    return None


def moon(x, y):
    if math.hypot(x, y) < 0.75 and math.hypot(x - 0.35, y - 0.15) > 0.6:
        return 1.0 - math.hypot(x + 0.3, y) * 0.5
    return None


def tree(x, y):
    if abs(x) < 0.08 and 0.55 < y < 0.9:  # the trunk
        return 0.05
    for top, bottom, half in ((-0.9, -0.3, 0.35), (-0.55, 0.1, 0.5), (-0.2, 0.55, 0.65)):
        if top < y < bottom and abs(x) < half * (y - top) / (bottom - top):
            return 1.0 - (y - top) / (bottom - top) * 0.6
    return None


def drop(x, y):
    if y > 0.25:
        inside = math.hypot(x, y - 0.25) < 0.5
    else:
        inside = abs(x) < 0.5 * (y + 0.95) / 1.2
    return 1.0 - math.hypot(x + 0.2, y - 0.1) * 0.7 if inside else None


MOTIFS = [
    (240, 240, (230, 160, 0), sun),
    (260, 220, (200, 20, 40), heart),
    (300, 300, (240, 190, 0), star),
    (220, 280, (190, 40, 170), flower),
    (200, 200, (40, 70, 190), moon),
    (240, 320, (20, 130, 50), tree),
    (180, 260, (0, 150, 170), drop),
]


def render(width, height, colour, inside, shades=32):
    """The motif as palette indices over white (index 0), and the palette."""
    palette = [WHITE] + [
        tuple(int(c * (0.35 + 0.65 * s / (shades - 1))) for c in colour) for s in range(shades)
    ]
    scale = min(width, height) / 2
    rows = []
    for py in range(height):
        row = bytearray(width)
        for px in range(width):
            shade = inside((px - width / 2) / scale, (py - height / 2) / scale)
            if shade is not None:
                row[px] = 1 + max(0, min(shades - 1, int(shade * shades)))
        rows.append(row)
    return rows, palette


# --- File formats -------------------------------------------------------------------------

def bmp_8bit(rows, palette):
    """A bottom-up 8-bit BMP with a BITMAPINFOHEADER and a colour table of the palette."""
    height, width = len(rows), len(rows[0])
    stride = (width + 3) & ~3
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    pixels = b"".join(bytes(row) + b"\0" * (stride - width) for row in reversed(rows))
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835,
                       len(palette), 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + pixels


def tune(day):
    """A short tune of its own for each day: notes of a pentatonic scale, 16-bit mono PCM."""
    scale = [0, 2, 4, 7, 9, 12, 14]
    notes = [scale[(day + i * (day + 2)) % len(scale)] for i in range(4 + day % 3)]
    samples = bytearray()
    note_length = int(SAMPLE_RATE * 0.3)
    for n in notes:
        frequency = 440.0 * 2 ** ((n + day - 5) / 12)
        for i in range(note_length):
            envelope = min(1.0, i / 200) * (1 - i / note_length) ** 2
            value = envelope * (math.sin(2 * math.pi * frequency * i / SAMPLE_RATE)
                                + 0.3 * math.sin(4 * math.pi * frequency * i / SAMPLE_RATE))
            samples += struct.pack("<h", int(value * 12000))
    fmt = struct.pack("<HHIIHH", 1, 1, SAMPLE_RATE, SAMPLE_RATE * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(samples)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(samples)) + bytes(samples))


def desktop(width=1280, height=1024):
    """A binary PPM desktop: a diagonal blue-green gradient with a grid, so that what the popup
    leaves undrawn is easy to tell from white."""
    out = bytearray(b"P6 %d %d 255\n" % (width, height))
    for y in range(height):
        for x in range(width):
            if x % 64 == 0 or y % 64 == 0:
                out += bytes((40, 50, 70))
            else:
                t = (x + y) / (width + height)
                out += bytes((int(30 + 40 * t), int(90 + 100 * t), int(160 - 60 * t)))
    return bytes(out)


def filetime(seconds_since_1970):
    """A FILETIME: 100-nanosecond intervals since 1601-01-01 UTC."""
    return int((seconds_since_1970 + 11644473600) * 10_000_000)


def reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def settings(entries, start):
    lines = ["Windows Registry Editor Version 5.00", "",
             "; vek's demo settings: the switch on, one week of entries, started %s UTC."
             % time.strftime("%Y-%m-%d %H:%M", time.gmtime(start)), "",
             "[%s]" % PRODUCT_KEY, '"State"=dword:00000001', "",
             "[%s\\Vek]" % PRODUCT_KEY, '"NoDays"=dword:%08x' % len(entries), ""]
    ft = filetime(start)
    lines += ["[%s\\Vek\\LastDate]" % PRODUCT_KEY,
              '"Low"=dword:%08x' % (ft & 0xFFFFFFFF), '"High"=dword:%08x' % (ft >> 32), ""]
    for number, (picture, sound) in enumerate(entries):
        lines += ["[%s\\Vek\\%d]" % (PRODUCT_KEY, number),
                  '"Picture"=' + reg_string(picture), '"Sound"=' + reg_string(sound), ""]
    return "\r\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description="Make one week of demo entries for vek.")
    parser.add_argument("out", help="folder for the pictures, sounds and demo.reg")
    parser.add_argument("--days-ago", type=int, default=3,
                        help="whole days between the start date and now (default 3: entry 2 shows)")
    parser.add_argument("--desktop", action="store_true", help="also write desktop.ppm")
    args = parser.parse_args()
    if not 1 <= args.days_ago <= len(MOTIFS):
        parser.error("--days-ago must be 1 to %d" % len(MOTIFS))

    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    entries = []
    for day, (width, height, colour, inside) in enumerate(MOTIFS):
        picture = os.path.join(out, "day%d.bmp" % day)
        sound = os.path.join(out, "day%d.wav" % day)
        for path in (picture, sound):
            if len(os.fsencode(path)) >= MAX_PATH:
                sys.exit("error: %s is longer than vek reads (%d bytes)" % (path, MAX_PATH - 1))
        with open(picture, "wb") as f:
            f.write(bmp_8bit(*render(width, height, colour, inside)))
        with open(sound, "wb") as f:
            f.write(tune(day))
        entries.append((picture, sound))
    # Some hours past the whole days, and never across midnight into today's UTC date.
    now = time.time()
    start = now - args.days_ago * 86400 - min(3 * 3600, now % 86400 / 2)
    with open(os.path.join(out, "demo.reg"), "w", encoding="utf-8", newline="") as f:
        f.write(settings(entries, start))
    if args.desktop:
        with open(os.path.join(out, "desktop.ppm"), "wb") as f:
            f.write(desktop())
    print(os.path.join(out, "demo.reg"))


if __name__ == "__main__":
    main()
