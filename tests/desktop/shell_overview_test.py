#!/usr/bin/python3
"""shell_overview_test.py: what vek's popup asks of a GNOME Shell on the session bus, with a
stand-in for the shell that answers as the test says, on a private Xvfb and a private
session bus (started here through dbus-run-session).

  shell_overview_test.py

Cases (CASES): the overview open (the popup closes it), closed (nothing is set), a shell
that takes the name but never answers (the popup still comes and ends with its sound), and a
bus address that names something else than local sockets (the popup asks nothing).
"""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SHELL_XML = """<node><interface name="org.gnome.Shell">
  <property name="OverviewActive" type="b" access="readwrite"/>
</interface></node>"""


def stand_in(mode):
    """The shell's stand-in: owns org.gnome.Shell, and prints each value set on OverviewActive.
    mode "open" or "closed" answers with that state; "silent" answers nothing at all."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()

    def get_property(*_):
        return GLib.Variant("b", mode == "open")

    def set_property(connection, sender, path, interface, name, value):
        print("set %s" % value.unpack(), flush=True)
        return True
    if mode != "silent":
        bus.register_object(
            "/org/gnome/Shell", Gio.DBusNodeInfo.new_for_xml(SHELL_XML).interfaces[0],
            None, get_property, set_property)
    Gio.bus_own_name_on_connection(bus, "org.gnome.Shell", Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: (print("ready", flush=True), mode == "silent" and loop.quit()),
                                   None)
    loop.run()
    if mode == "silent":
        time.sleep(3600)  # the name stays taken, and nothing reads the calls to it


CASES = [  # (mode, what follows the bus address vek is given, what the stand-in must be told)
    ("open", "", ["set False"]),
    ("closed", "", []),
    ("silent", "", []),
    # A list of addresses with one that would start a bus: the popup uses none of them.
    ("open", ";autolaunch:", []),
]


def run_case(mode, suffix, expected, display):
    import desktop_test  # the media and the vek run of the desktop tests
    shell = subprocess.Popen([sys.executable, __file__, "--stand-in", mode], stdout=subprocess.PIPE,
                             text=True)
    try:
        if shell.stdout.readline().strip() != "ready":
            return ["the stand-in did not take the name"]
        os.environ["DISPLAY"] = display
        run = desktop_test.Run()
        run.env["DBUS_SESSION_BUS_ADDRESS"] += suffix
        run.start()
        faults = []
        try:
            desktop_test.wait_for("the popup", lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--class", "vek"], stdout=subprocess.DEVNULL).returncode == 0)
        except desktop_test.Failure:
            faults.append("no popup came")
        code, out, err = run.finish(desktop_test.SOUND_SECONDS + 15)
        if code != 0 or out or err:
            faults.append("vek ended with %d %r %r" % (code, out, err))
        if run.heard_bytes() < run.sound_bytes:
            faults.append("the device took %d bytes of %d" % (run.heard_bytes(), run.sound_bytes))
    finally:
        shell.kill()
    told = [line.strip() for line in shell.stdout.read().splitlines()]
    if told != expected:
        faults.append("the shell was told %s, not %s" % (told, expected))
    return faults


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--stand-in":
        stand_in(sys.argv[2])
        return 0
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ or os.environ.get("VEK_PRIVATE_BUS") != "1":
        os.environ["VEK_PRIVATE_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, __file__])
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    reader, writer = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-nolisten", "tcp", "-noreset",
                             "-screen", "0", "1024x768x24"], pass_fds=[writer],
                            stderr=subprocess.DEVNULL)
    os.close(writer)
    with os.fdopen(reader) as f:
        display = ":" + f.readline().strip()
    failed = 0
    try:
        for mode, suffix, expected in CASES:
            faults = run_case(mode, suffix, expected, display)
            print("shell %s%s: %s" % (mode, suffix and ", address with " + suffix, "; ".join(faults) or "passed"))
            failed += bool(faults)
    finally:
        xvfb.kill()
        xvfb.wait()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
