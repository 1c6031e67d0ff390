#!/usr/bin/env python3
"""hive_stress.py: the hive under load and under crashes, run on the built binaries.

    hive_stress.py BUILD_DIR [--short] [--seed N]

Load: vek runs (under faketime, on days that pass the daily gate or not) and vek-reg
writers (add, delete, import, a bad import, query) on one hive at once, each writer in a
subtree of its own, with a model of what its successful writes left. Every vek must exit 0
and print nothing; every vek-reg must either succeed ("The operation completed
successfully.", exit 0) or fail clearly ("ERROR: ...", exit 1); a query must show the model;
at the end the hive passes integrity_check, each subtree equals its model, and the
program's settings hold what they held, but for a Day that one of the runs wrote.

Crashes: hive-writer (transactions of three values in a tight loop), vek-reg import of a
large file and vek-reg add, each killed with SIGKILL at random points, many times. After
each kill the hive is read back by vek or vek-reg (which roll back what was left half
done), passes integrity_check, and holds every value wholly old or wholly new: whole
transactions and whole imports, every write reported as done, nothing reported as done
missing.

Prints a summary; exits 1 with the faults found, 0 without. Nothing here asserts a time:
the random kill points are spread over the time that a run takes on this machine.
"""

import argparse
import contextlib
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SUCCESS = "The operation completed successfully.\n"
BUSY = "The registry is in use by another program"
MISSING = "The system was unable to find the specified registry key or value."
REG_SZ, REG_BINARY, REG_DWORD, REG_QWORD = 1, 3, 4, 11
TYPE_NAMES = {REG_SZ: "REG_SZ", REG_BINARY: "REG_BINARY", REG_DWORD: "REG_DWORD",
              REG_QWORD: "REG_QWORD"}
PROCESS_TIMEOUT = 120  # seconds: a process still running then has hung
PRODUCT = "Software\\Torvelin\\Quillory"
SHARED = "Load\\Shared"  # the key that the shared importers race for
DAYS = range(3, 10)  # vek runs on 3 to 9 March 2024; the hive starts with Day 4

# The program's settings: switched on, stamped on the 4th, seven entries.
SETTINGS = (
    "REGEDIT4\r\n\r\n"
    f"[HKEY_CURRENT_USER\\{PRODUCT}]\r\n\"State\"=dword:00000001\r\n\r\n"
    f"[HKEY_CURRENT_USER\\{PRODUCT}\\Vek]\r\n\"NoDays\"=dword:00000007\r\n"
    "\"Day\"=dword:00000004\r\n\r\n"
    f"[HKEY_CURRENT_USER\\{PRODUCT}\\Vek\\LastDate]\r\n"
    "\"Low\"=dword:3514a000\r\n\"High\"=dword:01da6cdc\r\n"
    + "".join(f"\r\n[HKEY_CURRENT_USER\\{PRODUCT}\\Vek\\{n}]\r\n"
              f"\"Picture\"=\"/nonexistent/{n}.bmp\"\r\n\"Sound\"=\"/nonexistent/{n}.wav\"\r\n"
              for n in range(1, 8)))


class Faults:
    """The faults found, from any thread."""

    def __init__(self):
        self.lock = threading.Lock()
        self.found = []

    def add(self, message):
        with self.lock:
            self.found.append(message)

    def check(self, ok, message):
        if not ok:
            self.add(message)
        return ok


class Outcome:
    def __init__(self, argv, code, out, err):
        self.argv, self.code, self.out, self.err = argv, code, out, err

    def __str__(self):
        return f"{' '.join(self.argv)[:160]}: exit {self.code}, stdout {self.out[:200]!r}, " \
               f"stderr {self.err[:300]!r}"


class Bench:
    """The hive's folder, the binaries and the ways of running them."""

    def __init__(self, build, folder, faults):
        self.vek = os.path.join(build, "vek")
        self.vek_reg = os.path.join(build, "vek-reg")
        self.writer = os.path.join(build, "hive-writer")
        self.folder = folder
        self.hive = os.path.join(folder, "registry.sqlite3")
        self.faults = faults
        self.busy = 0  # writes refused because the hive stayed busy
        home = os.path.join(folder, "home")
        os.makedirs(home, exist_ok=True)
        # No DISPLAY: a run that gets as far as the popup ends there, silently.
        self.env = {"PATH": "/usr/bin:/bin", "HOME": home, "TZ": "UTC",
                    "VEK_REGISTRY": self.hive}
        # A sanitizer build's settings pass through; faketime's preload comes before the
        # address sanitizer's runtime, which that sanitizer is told to accept.
        asan = os.environ.get("ASAN_OPTIONS")
        self.env["ASAN_OPTIONS"] = "verify_asan_link_order=0" + (":" + asan if asan else "")
        for name in ("UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def run(self, argv):
        try:
            done = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=PROCESS_TIMEOUT)
            code = done.returncode
            out, err = done.stdout, done.stderr
        except subprocess.TimeoutExpired as expired:
            code, out, err = "hung", expired.stdout or b"", expired.stderr or b""
        return Outcome(argv, code, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"))

    def reg(self, *args):
        return self.run([self.vek_reg, *args])

    def vek_at(self, when):
        return self.run(["faketime", when + " UTC", self.vek])

    def start(self, argv):
        return subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def reg_file(self, name, text, utf16=False):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le") if utf16 else text.encode("latin-1"))
        return path

    # ---- Checks ----

    def succeeded(self, outcome):
        return outcome.code == 0 and outcome.out == SUCCESS and outcome.err == ""

    def failed_clearly(self, outcome):
        return (outcome.code == 1 and outcome.out == ""
                and outcome.err.startswith("ERROR: ") and outcome.err.endswith("\n"))

    def write_outcome(self, outcome, missing=False):
        """True for a write that succeeded, False for one refused clearly for a reason that
        load can give: a hive kept busy too long, or (`missing`) a key or value not there.
        Anything else is a fault."""
        if self.succeeded(outcome):
            return True
        reasons = [BUSY] + ([MISSING] if missing else [])
        if BUSY in outcome.err:
            with self.faults.lock:
                self.busy += 1
        self.faults.check(self.failed_clearly(outcome) and any(r in outcome.err for r in reasons),
                          f"unclear or unexpected outcome: {outcome}")
        return False

    def vek_silent(self, outcome):
        return self.faults.check(outcome.code == 0 and outcome.out == "" and outcome.err == "",
                                 f"vek was not silent or did not exit 0: {outcome}")

    @contextlib.contextmanager
    def open_hive(self):
        """A read-only look at the hive, which must have been recovered already."""
        con = sqlite3.connect(f"file:{self.hive}?mode=ro", uri=True, timeout=30)
        try:
            yield con
        finally:
            con.close()

    def intact(self, con, when):
        rows = con.execute("PRAGMA integrity_check").fetchall()
        return self.faults.check(rows == [("ok",)], f"integrity_check {when}: {rows[:5]}")


# ---- The hive's tables, read directly ----

def stored(path):
    """A key's path as the hive's tree keys it: a backslash before each name."""
    return "".join("\\" + name for name in path.split("\\")) if path else ""


def find_key(con, path):
    row = con.execute("SELECT id FROM tree WHERE path = ?", (stored(path),)).fetchone()
    return None if row is None else row[0]


def values_of(con, key):
    return [(name, kind, bytes(data)) for name, kind, data in
            con.execute("SELECT name, type, data FROM vals WHERE key = ? ORDER BY seq", (key,))]


def read_tree(con, path):
    """{path: [(name, type, data), ...]} for the key and every key below it."""
    top = stored(path)
    tree = {}
    rows = con.execute("SELECT id, path FROM tree WHERE path = ? OR (path >= ? AND path < ?)",
                       (top, top + "\\", top + "]")).fetchall()
    for key, below in rows:
        tree[path + below[len(top):]] = values_of(con, key)
    return tree


def read_value(con, path, name):
    key = find_key(con, path)
    if key is None:
        return None
    row = con.execute("SELECT type, data FROM vals WHERE key = ? AND name = ?",
                      (key, name)).fetchone()
    return None if row is None else (row[0], bytes(row[1]))


# ---- Load ----

class Model:
    """What the successful writes of one writer left in its subtree."""

    def __init__(self, root):
        self.root = root
        self.keys = {}  # path -> {name: (type, data)}, in the order of creation

    def make_key(self, path):
        parts = path.split("\\")
        for n in range(len(self.root.split("\\")), len(parts) + 1):
            self.keys.setdefault("\\".join(parts[:n]), {})

    def delete_key(self, path):
        for p in [p for p in self.keys if p == path or p.startswith(path + "\\")]:
            del self.keys[p]

    def as_tree(self):
        return {p: [(n, t, d) for n, (t, d) in v.items()] for p, v in self.keys.items()}

    def query_text(self):
        """What vek-reg query ROOT /s shows of the model."""
        lines = []

        def show(kind, data):
            if kind == REG_SZ:
                return data.split(b"\0")[0].decode("latin-1")
            if kind in (REG_DWORD, REG_QWORD):
                return hex(int.from_bytes(data, "little"))
            return data.hex().upper()

        def walk(path):
            lines.append(f"\nHKEY_CURRENT_USER\\{path}\n")
            for name, (kind, data) in self.keys[path].items():
                lines.append(f"    {name or '(Default)'}    {TYPE_NAMES[kind]}    {show(kind, data)}\n")
            children = [p for p in self.keys if p.rsplit("\\", 1)[0] == path and p != path]
            for child in sorted(children, key=lambda p: p.rsplit("\\", 1)[1].lower()):
                walk(child)
        walk(self.root)
        return "".join(lines)


def random_value(rng, kind):
    """(what vek-reg add takes after /d, the bytes stored) for a value of `kind`."""
    if kind == REG_SZ:
        text = "".join(rng.choice("abcXYZ019 _-\\\"'.") for _ in range(rng.randint(0, 600)))
        return text, text.encode("latin-1") + b"\0"
    if kind == REG_DWORD:
        n = rng.getrandbits(32)
        return hex(n), n.to_bytes(4, "little")
    if kind == REG_QWORD:
        n = rng.getrandbits(64)
        return str(n), n.to_bytes(8, "little")
    data = rng.randbytes(rng.randint(0, 1500))
    return data.hex(), data


def reg_line(name, kind, data):
    """One value line of a REGEDIT4 file, long hex data spread over continuation lines."""
    if kind == REG_SZ:
        text = data[:-1].decode("latin-1").replace("\\", "\\\\").replace("\"", "\\\"")
        return f"\"{name}\"=\"{text}\"\r\n"
    if kind == REG_DWORD:
        return f"\"{name}\"=dword:{int.from_bytes(data, 'little'):08x}\r\n"
    prefix = "hex:" if kind == REG_BINARY else f"hex({kind:x}):"
    pairs = [f"{b:02x}" for b in data]
    rows = [",".join(pairs[i:i + 24]) for i in range(0, len(pairs), 24)]
    return f"\"{name}\"={prefix}" + ",\\\r\n  ".join(rows) + "\r\n"


def load_writer(bench, number, iterations, rng, stats):
    """A vek-reg writer in HKCU\\Load\\W<number>; checks its subtree against its model."""
    root = f"Load\\W{number}"
    model = Model(root)
    names = [f"V{n}" for n in range(8)] + [""]
    for step in range(iterations):
        op = rng.choice(["add", "add", "add", "add key", "delete value", "delete key",
                         "import", "import", "bad import", "query"])
        key = f"{root}\\K{rng.randrange(4)}"
        if op == "add":
            kind = rng.choice([REG_SZ, REG_DWORD, REG_QWORD, REG_BINARY])
            name = rng.choice(names)
            text, data = random_value(rng, kind)
            which = ["/v", name] if name else ["/ve"]
            done = bench.reg("add", "HKCU\\" + key, *which, "/t", TYPE_NAMES[kind], "/d", text, "/f")
            if bench.write_outcome(done):
                model.make_key(key)
                model.keys[key][name] = (kind, data)
        elif op == "add key":
            if bench.write_outcome(bench.reg("add", "HKCU\\" + key)):
                model.make_key(key)
        elif op == "delete value":
            name = rng.choice(names)
            which = ["/v", name] if name else ["/ve"]
            done = bench.reg("delete", "HKCU\\" + key, *which, "/f")
            present = key in model.keys and name in model.keys[key]
            if bench.write_outcome(done, missing=not present):
                if bench.faults.check(present, f"deleting a missing value succeeded: {done}"):
                    del model.keys[key][name]
        elif op == "delete key":
            done = bench.reg("delete", "HKCU\\" + key, "/f")
            if bench.write_outcome(done, missing=key not in model.keys):
                bench.faults.check(key in model.keys, f"deleting a missing key succeeded: {done}")
                model.delete_key(key)
        elif op in ("import", "bad import"):
            target = f"{root}\\Imp{rng.randrange(2)}"
            changes = []  # (key, name, (type, data) or None), in file order
            text = f"[-HKEY_CURRENT_USER\\{target}]\r\n\r\n[HKEY_CURRENT_USER\\{target}]\r\n"
            for n in range(rng.randint(1, 40)):
                kind = rng.choice([REG_SZ, REG_DWORD, REG_QWORD, REG_BINARY])
                data = random_value(rng, kind)[1]
                text += reg_line(f"I{n}", kind, data)
                changes.append((target, f"I{n}", (kind, data)))
            name = rng.choice(names[:-1])
            text += f"\r\n[HKEY_CURRENT_USER\\{key}]\r\n\"{name}\"=-\r\n"
            changes.append((key, name, None))
            if op == "bad import":
                text += "\"broken\"=nonsense:1\r\n"
            done = bench.reg("import", bench.reg_file(f"w{number}.reg", "REGEDIT4\r\n\r\n" + text))
            if op == "bad import":
                bench.faults.check(bench.failed_clearly(done) and "line" in done.err,
                                   f"a bad import did not fail clearly: {done}")
            elif bench.write_outcome(done):
                model.delete_key(target)
                for path, name, value in changes:
                    model.make_key(path)
                    if value is None:
                        model.keys[path].pop(name, None)
                    else:
                        model.keys[path][name] = value
        else:
            done = bench.reg("query", "HKCU\\" + root, "/s")
            if root not in model.keys:
                bench.faults.check(bench.failed_clearly(done), f"query of a missing key: {done}")
            elif done.code == 0:
                bench.faults.check(done.out == model.query_text() and done.err == "",
                                   f"query of W{number} at step {step} does not show what was "
                                   f"written: {done}")
            else:
                bench.faults.check(bench.failed_clearly(done), f"unclear outcome: {done}")
        with stats["lock"]:
            stats[op] = stats.get(op, 0) + 1
    return model


class SharedRace:
    """Rounds of imports that each replace HKCU\\Load\\Shared with a content of their own (of
    a size of its own, sometimes removed again at the end), started together. After each
    round the key holds what one successful import of the round left, or, when none
    succeeded, what it held before."""

    def __init__(self, bench, importers):
        self.bench = bench
        self.lock = threading.Lock()
        self.left = []     # what each successful import of this round left
        self.before = {}   # what the key held after the last round
        self.start = threading.Barrier(importers)
        self.end = threading.Barrier(importers, action=self.check)

    def check(self):
        with self.bench.open_hive() as con:
            found = read_tree(con, SHARED)
        allowed = self.left or [self.before]
        self.bench.faults.check(
            found in allowed,
            f"{SHARED} holds no single import's content but {len(found)} keys with values of "
            f"{sorted({d for vals in found.values() for _, _, d in vals})[:6]}")
        self.left, self.before = [], found

    def importer(self, number, iterations, rng, stats):
        bench = self.bench
        for step in range(iterations):
            owner = f"S{number}-{step}"
            count = rng.randint(20, 600)
            text = f"REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\{SHARED}]\r\n\r\n" \
                   f"[HKEY_CURRENT_USER\\{SHARED}]\r\n\"Owner\"=\"{owner}\"\r\n"
            text += "".join(f"\"V{n}\"=\"{owner}\"\r\n" for n in range(count))
            left = {SHARED: [("Owner", REG_SZ, owner.encode() + b"\0")] +
                    [(f"V{n}", REG_SZ, owner.encode() + b"\0") for n in range(count)]}
            if rng.random() < 0.3:
                text += f"\r\n[-HKEY_CURRENT_USER\\{SHARED}]\r\n"
                left = {}
            path = bench.reg_file(f"s{number}.reg", text)
            self.start.wait()
            if bench.write_outcome(bench.reg("import", path)):
                with self.lock:
                    self.left.append(left)
            self.end.wait()
            with stats["lock"]:
                stats["shared import"] = stats.get("shared import", 0) + 1


def load_vek(bench, iterations, rng, days_used, stats):
    for _ in range(iterations):
        day = rng.choice(DAYS)
        days_used.add(day)
        bench.vek_silent(bench.vek_at(f"2024-03-{day:02d} {rng.randrange(24):02d}:"
                                      f"{rng.randrange(60):02d}:00"))
        with stats["lock"]:
            stats["vek"] = stats.get("vek", 0) + 1


def without_day(settings):
    return {path: [v for v in values if not (path == PRODUCT + "\\Vek" and v[0] == "Day")]
            for path, values in settings.items()}


def run_load(bench, vek_count, writer_count, shared_count, iterations, rng):
    faults = bench.faults
    if not faults.check(bench.succeeded(bench.reg("import", bench.reg_file("settings.reg", SETTINGS))),
                        "the settings could not be imported"):
        return
    with bench.open_hive() as con:
        settings_before = read_tree(con, PRODUCT)
    stats = {"lock": threading.Lock()}
    models = [None] * writer_count
    day_sets = [set() for _ in range(vek_count)]
    threads = []
    for n in range(writer_count):
        seed = rng.getrandbits(64)

        def writer(n=n, seed=seed):
            models[n] = load_writer(bench, n, iterations, random.Random(seed), stats)
        threads.append(threading.Thread(target=writer))
    for n in range(vek_count):
        seed = rng.getrandbits(64)
        threads.append(threading.Thread(
            target=lambda n=n, seed=seed: load_vek(bench, iterations, random.Random(seed),
                                                    day_sets[n], stats)))
    race = SharedRace(bench, shared_count)
    for n in range(shared_count):
        seed = rng.getrandbits(64)
        threads.append(threading.Thread(
            target=lambda n=n, seed=seed: race.importer(n, iterations, random.Random(seed),
                                                        stats)))
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    with bench.open_hive() as con:
        bench.intact(con, "after the load")
        for n, model in enumerate(models):
            if model is None:
                faults.add(f"writer {n} did not finish")
                continue
            faults.check(read_tree(con, model.root) == model.as_tree(),
                         f"W{n}: the hive does not hold what the successful writes left")
            stats["values checked"] = stats.get("values checked", 0) + \
                sum(len(values) for values in model.keys.values())
        settings_after = read_tree(con, PRODUCT)
    days = {4}.union(*day_sets)
    day = next((v for v in settings_after.get(PRODUCT + "\\Vek", []) if v[0] == "Day"), None)
    faults.check(day is not None and day[1] == REG_DWORD and len(day[2]) == 4
                 and int.from_bytes(day[2], "little") in days,
                 f"Day after the load is {day}, not one of the days run on {sorted(days)}")
    faults.check(without_day(settings_after) == without_day(settings_before),
                 "vek changed a setting other than Day")
    del stats["lock"]
    stats["refused as busy"] = bench.busy
    print("load: " + ", ".join(f"{k} {v}" for k, v in sorted(stats.items())))


# ---- Crashes ----

def mark(round_number):
    """The byte that hive-writer fills round `round_number` with."""
    return round_number % 255 + 1


def recover(bench, rng, key):
    """Reads the hive after a kill, as the next vek or vek-reg would, rolling back what the
    killed process left half done."""
    if rng.random() < 0.5:
        bench.vek_silent(bench.vek_at("2024-03-05 12:00:00"))
    else:
        done = bench.reg("query", "HKCU\\" + key, "/s")
        bench.faults.check(done.code == 0 and done.err == "", f"query after a kill: {done}")


def kill_at_random(bench, argv, window, rng):
    """Starts argv, kills it at a random point in `window` seconds; (exit code, stdout)."""
    process = bench.start(argv)
    time.sleep(rng.uniform(0, window))
    process.send_signal(signal.SIGKILL)
    out, err = process.communicate()
    if process.returncode not in (0, -signal.SIGKILL):
        bench.faults.add(f"{argv[0]} ended by itself with {process.returncode}: {err[:300]!r}")
    return process.returncode, out.decode()


def crash_writer(bench, kills, rng, stats):
    """hive-writer killed in its loop: Fill, Big and Count of one round always, Solo whole,
    and never less than the last round it reported."""
    faults = bench.faults
    key = "Crash\\Writer"
    faults.check(bench.succeeded(bench.reg("add", "HKCU\\" + key)), "could not make " + key)
    count = solo = 0  # the rounds known to be done
    for kill in range(kills):
        _, out = kill_at_random(bench, [bench.writer, "1000000"], 0.25, rng)
        reported = [line.split() for line in out.splitlines()]
        done_t = max([int(n) for k, n in reported if k == "T"], default=count)
        done_s = max([int(n) for k, n in reported if k == "S"], default=solo)
        stats["writer rounds"] = stats.get("writer rounds", 0) + done_t - count
        recover(bench, rng, key)
        with bench.open_hive() as con:
            if not bench.intact(con, f"after writer kill {kill}"):
                return
            got = {name: read_value(con, key, name) for name in ("Fill", "Big", "Count", "Solo")}
        now = int.from_bytes(got["Count"][1], "little") if got["Count"] else 0
        if not faults.check(now in (done_t, done_t + 1),
                            f"writer kill {kill}: Count {now} after round {done_t} was reported"):
            return
        for name, size in (("Fill", 4096), ("Big", 256 * 1024)):
            want = (REG_BINARY, bytes([mark(now)]) * size) if now else None
            faults.check(got[name] == want, f"writer kill {kill}: {name} is not round {now}'s "
                                            f"whole: {summary(got[name])}")
        # Solo's round: the one known before, or one that this process ran; not before the
        # last it reported, and not before the last whole round when a later one began.
        rounds = [solo] + list(range(count + 1, now + 1))
        rounds = [r for r in rounds if r >= done_s and (now - 1 <= count or r >= now - 1)]
        found = [r for r in rounds
                 if got["Solo"] == ((REG_BINARY, bytes([mark(r)]) * 4096) if r else None)]
        if not faults.check(found, f"writer kill {kill}: Solo is {summary(got['Solo'])}, not "
                                   f"one of rounds {rounds}"):
            return
        count, solo = now, found[-1]
    stats["writer kills"] = kills


def summary(value):
    if value is None:
        return "missing"
    kind, data = value
    return f"type {kind}, {len(data)} bytes, {sorted(set(data))[:8]} distinct bytes"


def import_text(generation):
    """A large import that replaces HKCU\\Crash\\Import with generation `generation`: a
    number of values and subkeys that depends on the generation, all marked with it."""
    m = f"{mark(generation):02x}"
    data = ",\\\r\n  ".join([",".join([m] * 32)] * 16)  # 512 bytes
    text = "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Crash\\Import]\r\n\r\n" \
           "[HKEY_CURRENT_USER\\Crash\\Import]\r\n" \
           f"\"Gen\"=dword:{generation:08x}\r\n"
    text += "".join(f"\"V{n}\"=hex:{data}\r\n" for n in range(import_size(generation)))
    for n in range(generation % 3 + 1):
        text += f"\r\n[HKEY_CURRENT_USER\\Crash\\Import\\Sub{n}]\r\n\"Gen\"=dword:{generation:08x}\r\n"
    return text


def import_size(generation):
    return 1500 + 100 * (generation % 4)


def import_generation(con):
    """The generation that HKCU\\Crash\\Import holds whole, or a description of the mix."""
    tree = read_tree(con, "Crash\\Import")
    gen = tree.get("Crash\\Import", [])
    if not gen or gen[0][0] != "Gen":
        return None, f"no Gen first: {[v[0] for v in gen[:3]]}"
    g = int.from_bytes(gen[0][2], "little")
    want = {"Crash\\Import": [("Gen", REG_DWORD, g.to_bytes(4, "little"))] +
            [(f"V{n}", REG_BINARY, bytes([mark(g)]) * 512) for n in range(import_size(g))]}
    for n in range(g % 3 + 1):
        want[f"Crash\\Import\\Sub{n}"] = [("Gen", REG_DWORD, g.to_bytes(4, "little"))]
    if tree != want:
        values = tree.get("Crash\\Import", [])
        return None, f"Gen {g} with {len(values)} values, {len(tree)} keys, marks " \
                     f"{sorted({d[0] for _, t, d in values if t == REG_BINARY and d})[:8]}"
    return g, ""


def crash_import(bench, kills, rng, stats):
    """vek-reg import of a large file killed mid-way: the whole old or the whole new file,
    and the new one whenever vek-reg had said so."""
    faults = bench.faults
    path = bench.reg_file("big.reg", import_text(1))
    started = time.monotonic()
    if not faults.check(bench.succeeded(bench.reg("import", path)), "the first large import failed"):
        return
    window = (time.monotonic() - started) * 1.3
    current = 1
    for kill in range(kills):
        new = current + 1
        path = bench.reg_file("big.reg", import_text(new))
        code, _ = kill_at_random(bench, [bench.vek_reg, "import", path], window, rng)
        recover(bench, rng, "Crash\\Import")
        with bench.open_hive() as con:
            if not bench.intact(con, f"after import kill {kill}"):
                return
            g, mix = import_generation(con)
        if not faults.check(g in ((new,) if code == 0 else (current, new)),
                            f"import kill {kill} (exit {code}): old {current}, new {new}, "
                            f"found {g} {mix}"):
            return
        stats["imports whole"] = stats.get("imports whole", 0) + (code == 0)
        current = g
    stats["import kills"] = kills


def crash_add(bench, kills, rng, stats):
    """vek-reg add killed at random: the string wholly old or wholly new, and new whenever
    vek-reg had said so."""
    faults = bench.faults
    key = "Crash\\Add"
    started = time.monotonic()
    faults.check(bench.succeeded(bench.reg("add", "HKCU\\" + key, "/v", "Text", "/d", "a" * 4096)),
                 "the first add failed")
    window = (time.monotonic() - started) * 1.3
    old = "a"
    for kill in range(kills):
        new = "abcdefghijklmnopqrstuvwxyz"[(kill + 1) % 26]
        code, _ = kill_at_random(bench, [bench.vek_reg, "add", "HKCU\\" + key, "/v", "Text",
                                         "/d", new * 4096, "/f"], window, rng)
        recover(bench, rng, key)
        with bench.open_hive() as con:
            if not bench.intact(con, f"after add kill {kill}"):
                return
            got = read_value(con, key, "Text")
        allowed = [new] if code == 0 else [old, new]
        found = next((c for c in allowed if got == (REG_SZ, c.encode() * 4096 + b"\0")), None)
        if not faults.check(found is not None, f"add kill {kill} (exit {code}): Text is "
                                               f"{summary(got)}, not all {allowed}"):
            return
        stats["adds whole"] = stats.get("adds whole", 0) + (code == 0)
        old = found
    stats["add kills"] = kills


def crash_create(bench, kills, rng, stats):
    """vek-reg add killed while it makes the hive: afterwards vek runs silently, the value
    is there whenever vek-reg had said so, and the next vek-reg add makes or fixes the hive."""
    faults = bench.faults
    argv = [bench.vek_reg, "add", "HKCU\\New", "/v", "X", "/d", "y"]
    started = time.monotonic()
    bench.reg(*argv[1:])
    window = time.monotonic() - started
    for kill in range(kills):
        for leftover in (bench.hive, bench.hive + "-journal"):
            if os.path.exists(leftover):
                os.remove(leftover)
        code, _ = kill_at_random(bench, argv, window, rng)
        bench.vek_silent(bench.vek_at("2024-03-05 12:00:00"))
        query = bench.reg("query", "HKCU\\New", "/v", "X")
        there = query.code == 0 and "    X    REG_SZ    y\n" in query.out
        faults.check(there or (code != 0 and bench.failed_clearly(query)),
                     f"create kill {kill} (exit {code}): {query}")
        if not faults.check(bench.succeeded(bench.reg(*argv[1:], "/f")),
                            f"create kill {kill}: the hive is not usable after it"):
            return
        with bench.open_hive() as con:
            bench.intact(con, f"after create kill {kill}")
        stats["creates whole"] = stats.get("creates whole", 0) + there
    stats["create kills"] = kills


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder with vek, vek-reg and hive-writer")
    parser.add_argument("--short", action="store_true", help="a short run, for CTest")
    parser.add_argument("--seed", type=int, default=None, help="the random seed")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().getrandbits(32)
    rng = random.Random(seed)
    for tool in ("vek", "vek-reg", "hive-writer"):
        if not os.access(os.path.join(args.build, tool), os.X_OK):
            sys.exit(f"hive_stress: {tool} is not built in {args.build}")
    if shutil.which("faketime") is None:
        sys.exit("hive_stress: faketime is not installed")

    # 32 processes at once: 12 vek, 16 writers of their own subtrees, 4 racing importers.
    iterations, kills = (6, (20, 6, 20, 10)) if args.short else (150, (400, 100, 400, 100))
    print(f"hive_stress: seed {seed}, {'short' if args.short else 'full'} run")
    faults = Faults()
    folder = tempfile.mkdtemp(prefix="vek-hive-stress-")
    try:
        run_load(Bench(args.build, os.path.join(folder, "load"), faults), 12, 16, 4, iterations, rng)
        stats = {}
        crash = Bench(args.build, os.path.join(folder, "crash"), faults)
        crash_writer(crash, kills[0], rng, stats)
        crash_import(crash, kills[1], rng, stats)
        crash_add(crash, kills[2], rng, stats)
        crash_create(Bench(args.build, os.path.join(folder, "create"), faults), kills[3], rng,
                     stats)
        print("crashes: " + ", ".join(f"{k} {v}" for k, v in sorted(stats.items())))
    finally:
        if faults.found:
            print(f"hive_stress: the hives are kept in {folder}")
        else:
            shutil.rmtree(folder)
    for fault in faults.found[:50]:
        print("FAULT: " + fault)
    if faults.found:
        print(f"hive_stress: {len(faults.found)} faults (seed {seed})")
        return 1
    print("hive_stress: no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
