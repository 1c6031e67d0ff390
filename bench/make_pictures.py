#!/usr/bin/env python3
"""make_pictures.py: the pictures of the picture benchmarks.

  make_pictures.py plain OUT.bmp WIDTH HEIGHT
      a 24-bit picture of that size: colours that change from pixel to pixel (so no page of
      any copy of it stays untouched), with a white band that the popup leaves undrawn.
  make_pictures.py claim OUT.bmp
      a 118-byte file whose header claims 8192 x 8192 pixels of 32 bits and holds none.
"""

import struct
import sys


def header(width, height, bits, pixel_bytes):
    offset = 14 + 40
    return (b"BM" + struct.pack("<IHHI", offset + pixel_bytes, 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, pixel_bytes, 2835, 2835, 0, 0))


def write_plain(out, width, height):
    stride = (width * 3 + 3) // 4 * 4
    with open(out, "wb") as f:
        f.write(header(width, height, 24, stride * height))
        for y in range(height):
            if height // 3 <= y < height // 3 + max(1, height // 10):
                row = b"\xff" * (3 * width)
            else:
                row = bytes((x * 7 + y) & 0xFF if c == 0 else (x + y * 3) & 0xFF if c == 1 else (x ^ y) & 0xFE
                            for x in range(width) for c in range(3))
            f.write(row + b"\0" * (stride - 3 * width))


def write_claim(out):
    data = header(8192, 8192, 32, 8192 * 8192 * 4)
    with open(out, "wb") as f:
        f.write(data + b"\0" * (118 - len(data)))


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "plain":
        write_plain(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif len(sys.argv) == 3 and sys.argv[1] == "claim":
        write_claim(sys.argv[2])
    else:
        sys.exit(__doc__)
