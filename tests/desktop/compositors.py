"""compositors.py: what the desktop tests ask GNOME Shell and KWin, through their own
interfaces on the session bus: the windows they manage and what they think of each, the
monitors and work areas, what happened to windows and when, and screenshots.

GNOME Shell answers through the probe extension (gnome_probe/) and org.gnome.Shell.Screenshot;
KWin through scripts (kwin_probe/) loaded with org.kde.kwin.Scripting, which print their
answers into KWin's log, and org.kde.KWin.ScreenShot2.
"""

import json
import os
import struct
import tempfile
import time

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


class Screenshot:
    """Pixels of the whole desktop as the compositor composed them, 0xRRGGBB."""

    def __init__(self, width, height, pixel, raw):
        self.width, self.height, self._pixel = width, height, pixel
        self.raw = bytes(raw)  # the compositor's own bytes, to tell two shots apart

    def __getitem__(self, xy):
        return self._pixel(*xy)


class Gnome:
    name = "gnome"

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        # The shell takes screenshots only for callers that own one of a few names.
        self._own = Gio.bus_own_name_on_connection(self.bus, "org.gnome.Screenshot",
                                                   Gio.BusNameOwnerFlags.NONE, None, None)
        self._wait_owned("org.gnome.Screenshot")

    def _wait_owned(self, name):
        for _ in range(100):
            owner = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "GetNameOwner",
                                       GLib.Variant("(s)", (name,)), None,
                                       Gio.DBusCallFlags.NONE, -1, None)
            if owner.unpack()[0] == self.bus.get_unique_name():
                return
            GLib.MainContext.default().iteration(False)
            time.sleep(0.02)

    def _probe(self, method, args=None):
        reply = self.bus.call_sync("org.gnome.Shell", "/org/vek/Probe", "org.vek.Probe", method,
                                   args, None, Gio.DBusCallFlags.NONE, 10000, None)
        values = reply.unpack()
        return json.loads(values[0]) if values else None

    def windows(self):
        return self._probe("Windows")

    def events(self):
        return self._probe("Events")

    def state(self):
        """monitors, workAreas and primary, as the shell has them, and whether the overview is open."""
        return self._probe("Shell")

    def now(self):
        """The clock the shell's events carry: milliseconds of the monotonic clock."""
        return time.monotonic() * 1000

    def from_monotonic(self, ms):
        """A time in milliseconds of the monotonic clock, on the clock of the events."""
        return ms

    def show_overview(self, shown):
        self._probe("ShowOverview", GLib.Variant("(b)", (shown,)))

    def show_panel(self, shown):
        self._probe("ShowPanel", GLib.Variant("(b)", (shown,)))

    def screenshot(self):
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, "shot.png")
        reply = self.bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                   "org.gnome.Shell.Screenshot", "Screenshot",
                                   GLib.Variant("(bbs)", (False, False, path)), None,
                                   Gio.DBusCallFlags.NONE, 10000, None)
        ok, written = reply.unpack()
        assert ok, "the shell took no screenshot"
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(written)
        os.remove(written)
        os.rmdir(folder)
        data, stride, step = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()

        def pixel(x, y):
            at = y * stride + x * step
            return data[at] << 16 | data[at + 1] << 8 | data[at + 2]
        return Screenshot(pixbuf.get_width(), pixbuf.get_height(), pixel, data)


class Kwin:
    name = "kwin"

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.log = os.environ["VEK_COMPOSITOR_LOG"]
        self._scripts = 0
        self._load("events.js", run_only=True)

    def _call(self, path, interface, method, args=None, signature=None):
        return self.bus.call_sync("org.kde.KWin", path, interface, method, args,
                                  GLib.VariantType(signature) if signature else None,
                                  Gio.DBusCallFlags.NONE, 10000, None).unpack()

    def _log_lines(self, marker):
        with open(self.log, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        return [json.loads(line.split(marker, 1)[1]) for line in text.splitlines() if marker in line]

    def _load(self, script, run_only=False):
        """Runs a probe script; unless run_only, waits for its answer, unloads it and returns it."""
        self._scripts += 1
        plugin = "vek-probe-%d" % self._scripts
        before = len(self._log_lines("vek-probe:"))
        self._call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                   GLib.Variant("(ss)", (os.path.join(HERE, "kwin_probe", script), plugin)))
        self._call("/Scripting", "org.kde.kwin.Scripting", "start")
        if run_only:
            return None
        for _ in range(500):
            answers = self._log_lines("vek-probe:")
            if len(answers) > before:
                self._call("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                           GLib.Variant("(s)", (plugin,)))
                return answers[before]
            time.sleep(0.01)
        raise AssertionError("KWin ran no probe script")

    def windows(self):
        return self._load("windows.js")["windows"]

    def state(self):
        answer = self._load("windows.js")
        # KWin scripts see no primary output; the first is the one Xwayland marks primary.
        return {"monitors": answer["monitors"], "workAreas": answer["workAreas"], "primary": 0,
                "overview": False}

    def events(self):
        return self._log_lines("vek-event:")

    def now(self):
        """The clock KWin's scripts date events with: milliseconds since 1970."""
        return time.time() * 1000

    def from_monotonic(self, ms):
        """A time in milliseconds of the monotonic clock, on the clock of the events."""
        return ms + (time.time() - time.monotonic()) * 1000

    def show_overview(self, shown):
        assert not shown, "KWin opens no overview at login"

    def walk_through_windows(self):
        """The window switcher's shortcut, as if pressed and released at once: KWin activates
        the next window of its switcher's list."""
        self.bus.call_sync("org.kde.kglobalaccel", "/component/kwin", "org.kde.kglobalaccel.Component",
                           "invokeShortcut", GLib.Variant("(s)", ("Walk Through Windows",)), None,
                           Gio.DBusCallFlags.NONE, 10000, None)

    def screenshot(self):
        reader, writer = os.pipe()
        fds = Gio.UnixFDList.new()
        index = fds.append(writer)
        os.close(writer)
        reply, _ = self.bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
            "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, index)), None,
            Gio.DBusCallFlags.NONE, 10000, fds, None)
        fds = None
        info = reply.unpack()[0]
        width, height, stride = info["width"], info["height"], info["stride"]
        data = bytearray()
        with os.fdopen(reader, "rb") as f:
            while len(data) < stride * height:
                chunk = f.read(stride * height - len(data))
                if not chunk:
                    break
                data += chunk
        assert len(data) == stride * height, "KWin's screenshot came short"
        # QImage's 32-bit formats (RGB32, ARGB32 and its premultiplied form) are words of
        # 0xAARRGGBB in the machine's order.
        assert info["format"] in (4, 5, 6), "a screenshot format of KWin's not read here: %d" % info["format"]

        def pixel(x, y):
            return struct.unpack_from("<I", data, y * stride + x * 4)[0] & 0xFFFFFF
        return Screenshot(width, height, pixel, data)
