#!/usr/bin/env python3
"""peak_rss.py: the peak resident set size of whole runs, as the kernel accounts it.

  peak_rss.py ROUNDS -- [NAME=VALUE...] COMMAND -- [NAME=VALUE...] COMMAND ...
      runs the commands in turn, ROUNDS times over, each with the environment plus its
      NAME=VALUE settings, and prints for each the median of its peak RSS (ru_maxrss of
      wait4, in KiB), one line per command, in the order given.
"""

import os
import statistics
import sys


def parse(args):
    commands, current = [], None
    for arg in args:
        if arg == "--":
            current = ([], [])
            commands.append(current)
        elif not current[1] and "=" in arg and not arg.startswith("/"):
            current[0].append(arg)
        else:
            current[1].append(arg)
    return commands


def peak(settings, argv):
    env = dict(os.environ)
    env.update(s.split("=", 1) for s in settings)
    pid = os.fork()
    if pid == 0:
        os.execve(argv[0], argv, env)
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_maxrss


if __name__ == "__main__":
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    rounds = int(sys.argv[1])
    commands = parse(sys.argv[2:])
    peaks = [[] for _ in commands]
    for _ in range(rounds):
        for i, (settings, argv) in enumerate(commands):
            peaks[i].append(peak(settings, argv))
    for p in peaks:
        print(int(statistics.median(p)))
