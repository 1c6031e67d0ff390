#!/usr/bin/env python3
"""make_entries.py: the files of the benchmarks' showing runs.

  make_entries.py reg COUNT OUT.reg PICTURE SOUND
      REGEDIT4 settings: the switch on, COUNT entries (keys 0 .. COUNT-1 below Vek) that all
      name PICTURE and SOUND, and a start date so far back that today's entry is the last.
  make_entries.py media OUT.bmp OUT.wav SECONDS
      a small 8-bit picture (a coloured square on white) and a tone of exactly SECONDS.
"""

import math
import struct
import sys

PRODUCT_KEY = r"HKEY_CURRENT_USER\Software\Torvelin\Quillory"
# 1 January 2000, 00:00 UTC, in 100-nanosecond steps from 1 January 1601.
START = (946684800 + 11644473600) * 10_000_000
SAMPLE_RATE = 22050


def reg_text(path):
    return '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_reg(count, out, picture, sound):
    lines = ["REGEDIT4", "", f"[{PRODUCT_KEY}]", '"State"=dword:00000001', "",
             f"[{PRODUCT_KEY}\\Vek]", f'"NoDays"=dword:{count:08x}', "",
             f"[{PRODUCT_KEY}\\Vek\\LastDate]",
             f'"Low"=dword:{START & 0xFFFFFFFF:08x}', f'"High"=dword:{START >> 32:08x}', ""]
    for entry in range(count):
        lines += [f"[{PRODUCT_KEY}\\Vek\\{entry}]", f'"Picture"={reg_text(picture)}',
                  f'"Sound"={reg_text(sound)}', ""]
    with open(out, "w", encoding="latin-1", newline="\r\n") as f:
        f.write("\n".join(lines))


def write_media(bmp, wav, seconds):
    size = 64
    palette = [(255, 255, 255), (40, 90, 200)] + [(0, 0, 0)] * 254
    rows = [bytes(1 if 16 <= x < 48 and 16 <= y < 48 else 0 for x in range(size))
            for y in range(size)]
    pixels = b"".join(rows)  # 64 bytes a row: already a multiple of four
    offset = 14 + 40 + 4 * 256
    with open(bmp, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, size, size, 1, 8, 0, len(pixels), 2835, 2835,
                            256, 0))
        f.write(b"".join(bytes((b, g, r, 0)) for r, g, b in palette))
        f.write(pixels)
    frames = round(seconds * SAMPLE_RATE)
    samples = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / SAMPLE_RATE)))
                       for i in range(frames))
    with open(wav, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, SAMPLE_RATE, 2 * SAMPLE_RATE, 2, 16))
        f.write(b"data" + struct.pack("<I", len(samples)) + samples)


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "reg":
        write_reg(int(sys.argv[2]), *sys.argv[3:])
    elif len(sys.argv) == 5 and sys.argv[1] == "media":
        write_media(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    else:
        sys.exit(__doc__)
