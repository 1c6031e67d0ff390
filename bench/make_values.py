#!/usr/bin/env python3
"""make_values.py: a REGEDIT4 file of many values for the registry's scale benchmark.

  make_values.py COUNT OUT.reg
      COUNT values in keys of 1,000 values each (HKCU\\Software\\Scale\\K0, K1, ...), the
      types taking turns: a DWORD, a string, eight bytes of binary data.
"""

import sys

PER_KEY = 1000


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    with open(out, "w", newline="") as reg:
        reg.write("REGEDIT4\r\n\r\n")
        for value in range(count):
            if value % PER_KEY == 0:
                reg.write(f"\r\n[HKEY_CURRENT_USER\\Software\\Scale\\K{value // PER_KEY}]\r\n")
            kind = value % 3
            if kind == 0:
                reg.write(f'"d{value}"=dword:{value:08x}\r\n')
            elif kind == 1:
                reg.write(f'"s{value}"="/home/user/pictures/{value}.bmp"\r\n')
            else:
                data = ",".join(f"{(value >> shift) & 0xFF:02x}" for shift in range(0, 64, 8))
                reg.write(f'"b{value}"=hex:{data}\r\n')


if __name__ == "__main__":
    main()
