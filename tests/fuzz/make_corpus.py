#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/: a few small files
each, well formed and of every kind the reader knows, for libFuzzer to start from and for
the replay tests to run. Run it again after changing it; the files are kept in git."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- Bitmap files

def bmp(header, pixels, table=b"", offset_extra=0):
    offset = 14 + len(header) + len(table) + offset_extra
    body = header + table + b"\0" * offset_extra + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def info(width, height, bits, compression=0, size_image=0, colors=0, size=40, masks=None):
    h = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, size_image, 2835, 2835, colors, 0)
    if size >= 52:
        h += struct.pack("<III", *(masks or (0, 0, 0)))
    return h + b"\0" * (size - len(h))


def table(n):
    return b"".join(struct.pack("<BBBB", i * 37 % 256, i * 91 % 256, i * 13 % 256, 0) for i in range(n))


put("bmp_file", "core24.bmp", bmp(struct.pack("<IHHHH", 12, 2, 2, 1, 24), b"\xff\0\0\0\xff\0\0\0" + b"\0\0\xff\xff\xff\xff\0\0"))
put("bmp_file", "core1.bmp", bmp(struct.pack("<IHHHH", 12, 9, 2, 1, 1), b"\xaa\x80\0\0\x55\x00\0\0", b"\0\0\0\xff\xff\xff"))
put("bmp_file", "info8.bmp", bmp(info(4, 3, 8, colors=5), bytes([0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 4, 4]), table(5)))
put("bmp_file", "info4_topdown.bmp", bmp(info(5, -2, 4), b"\x01\x23\x40\x00\xfe\xdc\xb0\x00", table(16)))
put("bmp_file", "rle8.bmp", bmp(info(6, 4, 8, compression=1, size_image=24),
                                 b"\x03\x01\x00\x03\x02\x03\x04\x00"   # a run, then three absolute
                                 b"\x00\x00\x00\x02\x02\x01\x06\x02\x00\x01", table(5)))
put("bmp_file", "rle4.bmp", bmp(info(8, 2, 4, compression=2, size_image=12),
                                 b"\x08\x12\x00\x00\x00\x04\x34\x56\x00\x01", table(16)))
put("bmp_file", "bitfields16.bmp", bmp(info(3, 2, 16, compression=3), struct.pack("<HHHxxHHHxx", 0xf800, 0x07e0, 0x001f, 0xffff, 0, 0x1234),
                                        struct.pack("<III", 0xf800, 0x07e0, 0x001f)))
put("bmp_file", "v5_32.bmp", bmp(info(2, 2, 32, compression=3, size=124, masks=(0xff0000, 0xff00, 0xff)),
                                  b"\x10\x20\x30\x00\xff\xff\xff\x00\x01\x02\x03\x00\x00\x00\x00\x00"))
put("bmp_file", "v4_24_gap.bmp", bmp(info(1, 1, 24, size=108), b"\x01\x02\x03\x00", offset_extra=6))
# As everyday writers make them: RLE8 rows that run past the width (the padding encoded),
# a table cut short by the pixels with no count of its own, 1-5-5-5 with alpha, V5 alpha.
put("bmp_file", "rle8_past_width.bmp", bmp(info(5, 2, 8, compression=1, size_image=16),
                                           b"\x08\x01\x00\x00\x00\x07\x02\x01\x02\x01\x02\x01\x02\x00\x00\x01", table(3)))
put("bmp_file", "short_table.bmp", bmp(info(5, 3, 8), bytes([0, 1, 2, 1, 0, 0, 0, 0] * 3), table(3)))
put("bmp_file", "argb1555.bmp", bmp(info(3, 2, 16, compression=3, size=124, masks=(0x7c00, 0x03e0, 0x001f)),
                                    struct.pack("<HHHxxHHHxx", 0xffff, 0x8000, 0x7c1f, 0x03e0, 0x001f, 0x5555)))
put("bmp_file", "v5_32_alpha.bmp", bmp(info(2, 2, 32, compression=3, size=124, masks=(0xff0000, 0xff00, 0xff)),
                                       b"\x10\x20\x30\x80\xff\xff\xff\x00\x00\x00\x00\xff\x01\x02\x03\x7f"))
put("bmp_file", "info52_565.bmp", bmp(info(2, 1, 16, compression=3, size=52, masks=(0xf800, 0x07e0, 0x001f)), b"\x00\xf8\xe0\x07"))

# ---- Wave files

def riff(*chunks):
    body = b"WAVE"
    for cid, data in chunks:
        body += cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt(tag, channels, rate, bits, extra=None):
    align = channels * bits // 8
    f = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    return f if extra is None else f + struct.pack("<H", len(extra)) + extra


pcm = b"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
put("wave_file", "pcm8_mono.wav", riff((b"fmt ", fmt(1, 1, 8000, 8)), (b"data", b"\x80\x90\xa0\x90\x80\x70\x60")))
put("wave_file", "pcm16_stereo.wav", riff((b"fmt ", fmt(1, 2, 44100, 16)), (b"LIST", b"INFOISFT\x04\x00\x00\x00vek\0"), (b"data", pcm)))
put("wave_file", "pcm24.wav", riff((b"fmt ", fmt(1, 1, 48000, 24)), (b"data", b"\x01\x02\x03\x04\x05\x06")))
put("wave_file", "float32.wav", riff((b"fmt ", fmt(3, 1, 22050, 32, b"")), (b"fact", struct.pack("<I", 2)), (b"data", struct.pack("<ff", 0.5, -0.5))))
put("wave_file", "float64.wav", riff((b"fmt ", fmt(3, 1, 11025, 64)), (b"data", struct.pack("<d", 0.25))))
guid_pcm = struct.pack("<HH", 1, 0) + b"\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
put("wave_file", "extensible.wav", riff((b"fmt ", fmt(0xfffe, 2, 96000, 16, struct.pack("<HI", 16, 3) + guid_pcm)), (b"data", pcm[:8])))
put("wave_file", "data_first.wav", riff((b"data", b"\x80\x81\x82"), (b"fmt ", fmt(1, 1, 8000, 8))))
put("wave_file", "adpcm.wav", riff((b"fmt ", fmt(2, 1, 8000, 4, b"\x00\x00")), (b"data", b"\x00" * 4)))


def sizes(wave, riff_size, data_size):
    """The file with the sizes a writer to a pipe leaves: RIFF's and the last data chunk's."""
    at = wave.rindex(b"data") + 4
    return wave[:4] + struct.pack("<I", riff_size) + wave[8:at] + struct.pack("<I", data_size) + wave[at + 4:]


piped = riff((b"fmt ", fmt(1, 2, 44100, 16)), (b"LIST", b"INFOISFT\x04\x00\x00\x00vek\0"), (b"data", pcm))
put("wave_file", "piped_ffffffff.wav", sizes(piped, 0xFFFFFFFF, 0xFFFFFFFF))
put("wave_file", "piped_zero.wav", sizes(piped, 0, 0))
put("wave_file", "piped_2g.wav", sizes(riff((b"fmt ", fmt(3, 1, 8000, 32)), (b"data", pcm)), 0x7FFFF024, 0x7FFFF000))
put("wave_file", "data_past_end.wav", riff((b"fmt ", fmt(1, 1, 8000, 16)), (b"data", pcm))[:-3])
put("wave_file", "cut_chunk_after_data.wav", riff((b"fmt ", fmt(1, 1, 8000, 8)), (b"data", b"\x80\x81")) + b"LIST\x40\x00\x00\x00ab")

# ---- Dialog templates

def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def align4(data):
    return data + b"\0" * (-len(data) % 4)


DS_SETFONT, DS_MODALFRAME, WS_POPUP = 0x40, 0x80, 0x80000000
plain = struct.pack("<IIHhhhh", WS_POPUP | DS_MODALFRAME | DS_SETFONT, 0x80, 0, 0, 0, 180, 90)
plain += b"\0\0" + b"\0\0" + utf16z("Today") + struct.pack("<H", 8) + utf16z("MS Shell Dlg")
put("dialog_template", "plain.dlg", plain)
ext = struct.pack("<HHIIIHhhhh", 1, 0xffff, 7, 0x8, WS_POPUP | DS_SETFONT, 0, 10, 20, 100, 50)
ext += struct.pack("<HH", 0xffff, 5) + utf16z("MyClass") + utf16z("") + struct.pack("<HHBB", 9, 700, 1, 0) + utf16z("Tahoma")
put("dialog_template", "extended.dlg", align4(ext))
put("dialog_template", "no_font.dlg", struct.pack("<IIHhhhh", WS_POPUP, 0, 1, 5, 5, 20, 20) + utf16z("M") + b"\0\0" + utf16z("x"))

# ---- .reg files (both targets)

regedit4 = (b"REGEDIT4\r\n\r\n; the settings\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory]\r\n"
            b"\"State\"=dword:00000001\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek]\r\n"
            b"\"NoDays\"=dword:00000007\r\n\"Day\"=hex(b):05,00,00,00,00,00,00,00\r\n"
            b"@=\"default \\\"quoted\\\" C:\\\\path\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek\\0]\r\n"
            b"\"Picture\"=\"/tmp/0.bmp\"\r\n\"Sound\"=hex(2):2f,74,6d,70,2f,30,2e,\\\r\n  77,61,76,00\r\n")
v5 = ("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"
      "\"bin\"=hex:01,02,ff\r\n\"multi\"=hex(7):61,00,62,00,00,00,00,00\r\n\"none\"=hex(0):\r\n"
      "\"q\"=hex(b):01,02,03,04,05,06,07,08\r\n\"gone\"=-\r\n\r\n[-HKEY_CURRENT_USER\\Software\\B]\r\n"
      "[HKCU\\Software\\A\\Ünïcode]\r\n\"ключ\"=\"значение\"\r\n")
for target in ("reg_file", "reg_import"):
    put(target, "regedit4.reg", regedit4)
    put(target, "v5_utf16.reg", b"\xff\xfe" + v5.encode("utf-16-le"))
    put(target, "v5_utf8.reg", v5.encode("utf-8"))
    put(target, "delete.reg", b"REGEDIT4\n[HKEY_CURRENT_USER\\X\\Y]\n\"v\"=\"1\"\n\"v\"=-\n[-HKEY_CURRENT_USER\\X]\n[HKEY_CURRENT_USER]\n@=dword:ffffffff\n")
    # A comment ends its line even after a backslash; hex data goes on after one.
    put(target, "comments.reg", b"REGEDIT4\n[HKCU\\C]\n\"a\"=dword:1 ; C:\\\n\"b\"=\"kept\"\n"
                                b"\"h\"=hex:01,\\\n  02 ; end \\\n\"s\"=\"x\"\n")
    # Windows-1252 text in a REGEDIT4 file, stored as UTF-8.
    put(target, "cp1252.reg", b"REGEDIT4\r\n[HKCU\\Caf\xe9]\r\n\"p\"=\"C:\\\\Users\\\\Ren\xe9e \x80\"\r\n")
    # Names the hive cannot take, the last after changes already written.
    put(target, "nul_name.reg", b"\xff\xfe" + "Windows Registry Editor Version 5.00\r\n[HKCU\\N]\r\n\"a\0b\"=dword:1\r\n".encode("utf-16-le"))
    put(target, "line_break_name.reg", b"REGEDIT4\n[HKCU\\N]\n\"ok\"=dword:1\n\"a\rb\"=dword:1\n")
    put(target, "limits.reg", b"REGEDIT4\n[HKCU" + b"\\k" * 512 + b"]\n[HKCU\\" + b"n" * 255 + b"]\n\"" + b"v" * 300 + b"\"=dword:1\n"
                              b"[HKCU" + b"\\k" * 513 + b"]\n")

# ---- The program's registry reads, in the layout program_registry_target.cpp reads

def clock(year_count):
    return struct.pack("<Q", year_count)


def slot(type_, data):
    return struct.pack("<BBH", 1, type_, len(data)) + data


def dword(v):
    return slot(4, struct.pack("<I", v))


def sz(text):
    return slot(1, text.encode() + b"\0")


MISSING = b"\0"
start = 0x01DA6CDC3514A000          # 2024-03-02 20:00 UTC
now = start + 2 * 864000000000 + 16 * 36000000000  # 2024-03-05 12:00 UTC
low, high = dword(start & 0xffffffff), dword(start >> 32)
entry = lambda n, pic, snd: bytes([n + 8]) + sz(pic) + sz(snd)
put("program_registry", "reaches_popup", clock(now) + b"\x07" + dword(1) + dword(4) + dword(7) + low + high + b"\x02" + entry(1, "/nonexistent/1.bmp", "/nonexistent/1.wav") + entry(6, "/x", "/y"))
put("program_registry", "state_off", clock(now) + b"\x00" + dword(0) + dword(4) + dword(7) + low + high + b"\x00")
put("program_registry", "stamped_today", clock(now) + b"\x00" + dword(1) + dword(5) + dword(7) + low + high + b"\x00")
put("program_registry", "long_values", clock(now) + b"\x00" + dword(1) + slot(11, b"\x04" + b"\0" * 7) + slot(3, b"\x07\0\0\0\0") + slot(4, b"\x00") + high + b"\x01" + bytes([1 + 8]) + slot(1, b"a" * 260) + sz("b"))
put("program_registry", "no_keys", clock(now) + b"\x00" + MISSING * 5 + b"\x00")
put("program_registry", "long_gap", clock(now + 400 * 864000000000) + b"\x00" + dword(1) + MISSING + slot(4, b"\xff\xff\xff\xff") + low + high + b"\x01" + b"\xff" + struct.pack("<i", -2) + sz("p") + sz("s"))
