#!/usr/bin/env bash
# The hive under load and crashes (tests/hive/hive_stress.py) on the built vek, vek-reg and
# hive-writer: the full run by default (a few minutes), a short one with --short (CTest's).
# The binaries come from $VEK_BUILD_DIR, else build/. Extra arguments (--seed N) are passed
# on. Exits non-zero on any fault, or when the run outlasts its hard limit.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VEK_BUILD_DIR:-$top/build}

limit=1200
for arg in "$@"; do
  [ "$arg" = --short ] && limit=240
done
exec timeout --kill-after=10 "$limit" python3 "$top/tests/hive/hive_stress.py" "$build" "$@"
