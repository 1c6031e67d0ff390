#!/usr/bin/python3
"""desktop_test.py: build/vek as a user's login starts it, under the real GNOME Shell or KWin
that session.sh started, judged from what the compositor itself reports: its window list
(place, decorations, focus, taskbar, overview and switcher lists), its screenshots (the
picture, and the desktop through the picture's white) and its record of when windows came
and went (the popup gone once the sound device took the last frame), and vek's own exit.

  session.sh gnome|kwin MONITORS desktop_test.py CASE...

Each CASE is one run of vek on a fresh hive; the cases are in CASES below. Exits 1 when a
check fails, 77 (skipped) when no case could be set up on this compositor.
"""

import argparse
import calendar
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["VEK_SOURCE_DIR"], "examples"))
from make_demo import bmp_8bit, settings  # noqa: E402

from compositors import Gnome, Kwin  # noqa: E402

BUILD = os.environ["VEK_BUILD_DIR"]
WHITE = (255, 255, 255)
PICTURE = [300, 200]   # the popup's size
SOUND_SECONDS = 4      # how long the sound plays
SAMPLE_RATE = 22050


def backdrop_colour(x, y):
    """The desktop pattern that backdrop.c paints at (x, y)."""
    stripes = [0x3050a0, 0x20a060, 0xa04030, 0x808020, 0x602080, 0x208090, 0x905070, 0x406040]
    c = stripes[(x // 16) % 8]
    return (c >> 1) & 0x7f7f7f if (y // 16) % 2 else c


def picture():
    """A picture whose white (index 0) is a frame 40 pixels wide around a coloured block
    with a white hole in its middle, so both the outer and an inner white area are seen."""
    width, height = PICTURE
    palette = [WHITE, (200, 30, 30), (30, 30, 200)]

    def index(x, y):
        if x < 40 or y < 40 or x >= width - 40 or y >= height - 40:
            return 0
        if 130 <= x < 170 and 80 <= y < 120:
            return 0
        return 1 if x < width // 2 else 2
    rows = [bytearray(index(x, y) for x in range(width)) for y in range(height)]
    colours = [r << 16 | g << 8 | b for r, g, b in palette]
    return bmp_8bit(rows, palette), lambda x, y: colours[index(x, y)], lambda x, y: index(x, y) == 0


class Failure(Exception):
    """A case that cannot go on."""


FAULTS = []  # what the checks of the running case found wrong


def check(condition, what):
    """Notes a fault and lets the case go on, so that one run shows every fault."""
    if not condition:
        FAULTS.append(what)
    return condition


def wait_for(what, done, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = done()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("gave up waiting for " + what)


class Run:
    """vek started on a fresh hive at 21:00 UTC of today, under faketime, with SDL's disk sound
    driver writing what the device takes to a file."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vek-desktop-")
        bitmap, self.colour, self.white = picture()
        self.picture = os.path.join(self.folder, "picture.bmp")
        self.sound = os.path.join(self.folder, "sound.wav")
        self.heard = os.path.join(self.folder, "heard.raw")
        self.device_log = os.path.join(self.folder, "device.log")
        with open(self.picture, "wb") as f:
            f.write(bitmap)
        subprocess.run(["sox", "-n", "-r", str(SAMPLE_RATE), "-b", "16", "-c", "1", self.sound,
                        "synth", str(SOUND_SECONDS), "sine", "440", "vol", "0.1"], check=True)
        # SDL's disk driver writes frames in the format the device was opened with: the
        # layer opens it at the file's rate and channel count, with 32-bit float samples.
        self.sound_bytes = SOUND_SECONDS * SAMPLE_RATE * 4
        today = time.strftime("%Y-%m-%d", time.gmtime())
        self.utc = today + " 21:00:00"
        start = calendar.timegm(time.strptime(today + " 16:00:00", "%Y-%m-%d %H:%M:%S")) - 3 * 86400
        reg = os.path.join(self.folder, "settings.reg")
        with open(reg, "w", encoding="utf-8", newline="") as f:
            f.write(settings([(self.picture, self.sound)], start))
        self.env = {
            "PATH": os.environ["PATH"], "HOME": self.folder,
            "VEK_REGISTRY": os.path.join(self.folder, "registry.sqlite3"),
            "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": self.heard, "TZ": "UTC",
        }
        # The shim that times the device cannot be preloaded beside a sanitizer's runtime,
        # whose start-up looks up its interceptions before the shim can answer for dlsym.
        self.timed = "ASAN_OPTIONS" not in os.environ
        if self.timed:
            self.env["VEK_TEST_PRELOAD"] = os.path.join(BUILD, "vek-test-device-writes.so")
            self.env["VEK_DEVICE_LOG"] = self.device_log
        # The session's, as a program started at login has them.
        for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        # In a sanitizer build: faketime's preload comes before the address sanitizer's
        # runtime, and LeakSanitizer cannot stop a threaded process beside that preload (glibc
        # aborts on a futex error), so this vek is not checked for leaks.
        if "ASAN_OPTIONS" in os.environ:
            self.env["ASAN_OPTIONS"] = "verify_asan_link_order=0:%s:detect_leaks=0" % os.environ["ASAN_OPTIONS"]
        for name in ("UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        subprocess.run([os.path.join(BUILD, "vek-reg"), "import", reg], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        self.process = None

    def start(self):
        vek = [os.path.join(BUILD, "vek")]
        if self.timed:
            # The shim goes into vek's preload behind faketime's, not into faketime's own.
            vek = ["/bin/sh", "-c", 'LD_PRELOAD="$LD_PRELOAD:$VEK_TEST_PRELOAD" exec "$0"'] + vek
        self.process = subprocess.Popen(["faketime", self.utc + " UTC"] + vek,
                                        env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def finish(self, seconds=30):
        try:
            out, err = self.process.communicate(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise Failure("vek still ran %d s after it started" % seconds)
        return self.process.returncode, out, err

    def stop(self):
        """Ends a vek that a failed check left running."""
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.communicate()

    def last_frame_ms(self):
        """When the device took the sound's last frame: the shim's last note, in milliseconds
        of the monotonic clock."""
        with open(self.device_log) as f:
            times = f.read().split()
        if not times:
            raise Failure("the device took no sound")
        return int(times[-1]) / 1e6

    def heard_bytes(self):
        return os.path.getsize(self.heard) if os.path.exists(self.heard) else 0


def popup_of(windows):
    """vek's window among these windows (or events), by its class."""
    found = [w for w in windows if (w["wmClass"] or "").lower() == "vek"]
    return found[0] if found else None


def expected_place(desk):
    """Where the popup belongs: centred in the work area of the primary monitor."""
    state = desk.state()
    x, y, width, height = state["workAreas"][state["primary"]]
    return [x + (width - PICTURE[0]) // 2, y + (height - PICTURE[1]) // 2, PICTURE[0], PICTURE[1]]


def compare_pixels(run, shot, before, frame):
    """The picture where it is not white; the desktop as it was before, where it is."""
    wrong_picture, wrong_white = [], []
    x0, y0 = frame[0], frame[1]
    for y in range(0, PICTURE[1], 2):
        for x in range(0, PICTURE[0], 2):
            seen = shot[x0 + x, y0 + y]
            if run.white(x, y):
                if seen != before[x0 + x, y0 + y]:
                    wrong_white.append("(%d,%d) %06x for %06x" % (x, y, seen, before[x0 + x, y0 + y]))
            elif seen != run.colour(x, y):
                wrong_picture.append("(%d,%d) %06x for %06x" % (x, y, seen, run.colour(x, y)))
    check(not wrong_picture, "%d picture pixels (of every 4th) differ from the picture, e.g. %s"
          % (len(wrong_picture), wrong_picture[:3]))
    check(not wrong_white, "%d pixels through the white (of every 4th) differ from the desktop "
          "beneath, e.g. %s" % (len(wrong_white), wrong_white[:3]))


def check_lists(desk, popup):
    if desk.name == "gnome":
        check(not popup["inOverview"], "the popup is in the overview")
        check(not popup["inDash"], "the popup is in the dash's running applications")
        check(not popup["inSwitcher"], "the popup is in the window switcher's list")
    else:
        check(popup["skipTaskbar"], "KWin lists the popup in the taskbar")
        check(popup["skipPager"], "KWin lists the popup in the pager")
        check(popup["skipSwitcher"], "KWin lists the popup in the window switcher")


def settled_screenshot(desk):
    """The screen once the compositor has finished drawing it: two shots 200 ms apart that
    agree (a window just mapped, or an overview just closed, may not be on it yet)."""
    shot = desk.screenshot()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        time.sleep(0.2)
        again = desk.screenshot()
        if again.raw == shot.raw:
            return again
        shot = again
    raise Failure("the screen did not settle before vek started")


def show_popup(desk, run, overview=False):
    """Runs vek to its end and checks everything about the popup on the way. With `overview`,
    the overview is open when vek starts, as at login under GNOME."""
    desk.show_overview(False)
    wait_for("the overview to close", lambda: not desk.state()["overview"])
    before = settled_screenshot(desk)
    if overview:
        desk.show_overview(True)
        wait_for("the overview to open", lambda: desk.state()["overview"])
    started = desk.now()
    run.start()
    try:
        popup = wait_for("the popup", lambda: popup_of(desk.windows()))
    except Failure:
        code, out, err = run.finish()
        raise Failure("no popup came; vek ended with %s %r %r; windows: %s" % (code, out, err, desk.windows()))
    # Shown, focused and painted: give the compositor a moment to compose its frame.
    popup = wait_for("the popup shown and focused",
                     lambda: (lambda p: p if p and p["shown"] and p["focus"] and
                              not desk.state()["overview"] else None)(popup_of(desk.windows())))
    time.sleep(0.5)
    shot = desk.screenshot()
    popup = popup_of(desk.windows())
    if popup is None:
        raise Failure("the popup went before it could be looked at")
    check(run.heard_bytes() < run.sound_bytes, "the sound ended before the popup was looked at "
          "(%d bytes of %d taken)" % (run.heard_bytes(), run.sound_bytes))

    place = expected_place(desk)
    check(popup["frame"] == place, "the popup stands at %s, not at %s" % (popup["frame"], place))
    check(not popup["decorated"], "the compositor decorates the popup")
    check(popup["buffer"][2:] == PICTURE, "the popup's surface is %s, not the picture's size"
          % popup["buffer"][2:])
    check(popup["focus"], "the popup does not have the focus")
    check(not popup["above"], "the compositor keeps the popup above other windows")
    check_lists(desk, popup)
    compare_pixels(run, shot, before, popup["frame"])
    if desk.name == "kwin":
        check(not switches_to_popup(desk), "Walk Through Windows switches to the popup")

    # The sound's end: when the device took the last frame, as the preloaded shim saw SDL's
    # disk driver hand it over (the file itself fills later, through stdio's buffer).
    code, out, err = run.finish()
    check(code == 0, "vek exited with %d" % code)
    check(out == b"" and err == b"", "vek wrote %r %r" % (out, err))
    check(run.heard_bytes() >= run.sound_bytes,
          "the device took %d bytes of %d" % (run.heard_bytes(), run.sound_bytes))
    gone = wait_for("the compositor to see the popup go", lambda: popup_of(
        [e for e in desk.events() if e["what"] == "unmanaged" and e["time"] >= started]))["time"]
    check(popup_of(desk.windows()) is None, "the popup outlived vek")
    if run.timed:
        last_frame = desk.from_monotonic(run.last_frame_ms())
        check(gone >= last_frame, "the popup went %.0f ms before the sound's last frame" % (last_frame - gone))
        print("  the popup went %.0f ms after the device took the sound's last frame" % (gone - last_frame))
    else:
        print("  the popup's end against the sound's is not timed in a sanitizer build")
    return popup, gone - started


def switches_to_popup(desk):
    """Whether KWin's window switcher, walked from the popup to the other window and on,
    comes back to the popup."""
    for _ in range(2):
        desk.walk_through_windows()
        time.sleep(0.3)
        active = [w for w in desk.windows() if w["focus"]]
        if active and popup_of(active):
            return True
    return False


def set_panel(desk, shown):
    """GNOME's own top bar shown or hidden; under KWin a dock panel along the bottom of the
    primary output, or none. Waits for the work area to follow; returns the panel's process
    when one was started."""
    process = None
    state = desk.state()
    monitor = state["monitors"][state["primary"]]
    if desk.name == "gnome":
        desk.show_panel(shown)
    elif shown:
        x, y, width, height = monitor
        process = start_backdrop(desk, "panel", x, y + height - 48, width, 48)

    def followed():
        state = desk.state()
        return (state["workAreas"][state["primary"]] != monitor) == shown
    wait_for("the work area to follow the panel", followed)
    return process


def start_backdrop(desk, kind, x, y, width, height):
    process = subprocess.Popen([os.path.join(BUILD, "vek-test-backdrop"), kind, str(x), str(y),
                                str(width), str(height)], stdout=subprocess.PIPE)
    check(process.stdout.readline().strip() == b"ready", "the %s did not come up" % kind)
    title = "vek test " + kind
    wait_for("the %s managed" % kind, lambda: any(w["title"] == title for w in desk.windows()))
    return process


def case_place(desk, panel):
    extra = set_panel(desk, panel)
    run = Run()
    try:
        popup, lived = show_popup(desk, run)
        print("  popup at %s, gone %.0f ms after vek started" % (popup["frame"], lived))
    finally:
        run.stop()
        if extra:
            extra.kill()
            extra.wait()


def case_login(desk):
    """At login GNOME opens the overview; the popup must still be seen."""
    if desk.name != "gnome":
        return "KWin opens no overview at login"
    set_panel(desk, True)
    run = Run()
    try:
        popup, lived = show_popup(desk, run, overview=True)
    finally:
        run.stop()
    events = desk.events()
    created = popup_of([e for e in reversed(events) if e["what"] == "created"])["time"]
    hidden = [e["time"] for e in events if e["what"] == "overview-hidden" and e["time"] >= created]
    if not hidden:
        raise Failure("the overview stayed open")
    print("  popup at %s, the overview closed %.0f ms after the popup was mapped; popup gone "
          "%.0f ms after vek started" % (popup["frame"], hidden[0] - created, lived))
    return None


CASES = {
    "panel": lambda desk: case_place(desk, True),
    "no-panel": lambda desk: case_place(desk, False),
    "login": case_login,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cases", nargs="+", choices=sorted(CASES))
    args = parser.parse_args()
    desk = Gnome() if os.environ["VEK_DESKTOP"] == "gnome" else Kwin()
    # The desktop behind everything: a pattern the popup could not show by chance.
    screens = desk.state()["monitors"]
    right = max(m[0] + m[2] for m in screens)
    bottom = max(m[1] + m[3] for m in screens)
    start_backdrop(desk, "desktop", 0, 0, right, bottom)
    # Another application's window, away from the popup's place, for the switcher to list.
    start_backdrop(desk, "window", 20, 60, 120, 80)
    failed = skipped = 0
    for name in args.cases:
        print("%s under %s on %s:" % (name, desk.name, os.environ["VEK_MONITORS"]))
        del FAULTS[:]
        try:
            reason = CASES[name](desk)
        except Failure as failure:
            reason = None
            FAULTS.append(str(failure))
        for fault in FAULTS:
            print("  FAILED: " + fault)
        if FAULTS:
            failed += 1
        elif reason:
            print("  skipped: " + reason)
            skipped += 1
        else:
            print("  passed")
        sys.stdout.flush()
    if failed:
        return 1
    return 77 if skipped == len(args.cases) else 0


if __name__ == "__main__":
    sys.exit(main())
