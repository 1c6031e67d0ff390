#!/usr/bin/env bash
# The test command: set-up, configure and build in build/, then every test under CTest.
# The end-to-end tests get an Xvfb of their own, started here; its display is in DISPLAY.
# Exits non-zero on any failure.
#
#   scripts/test.sh              the normal build, in build/
#   scripts/test.sh --sanitize   the same suite built with AddressSanitizer and
#                                UndefinedBehaviorSanitizer, in build-sanitize/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_WERROR=ON)
if [ "${1:-}" = --sanitize ]; then
  build=build-sanitize
  options+=(-DVEK_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp"
fi

bash scripts/setup-deps.sh

jobs=$(nproc)
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

# One X server for the end-to-end tests.
source scripts/xvfb.sh
xvfb_folder=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$xvfb_folder"' EXIT
start_xvfb "$xvfb_folder"

# faketime names a semaphore and a shared memory segment after its own pid and leaves them
# behind when it is killed; a later faketime that gets the same pid then refuses to start.
# Clear those of processes that are gone.
for left in /dev/shm/sem.faketime_sem_* /dev/shm/faketime_shm_*; do
  [ -e "$left" ] || continue
  kill -0 "${left##*_}" 2>/dev/null || rm -f "$left"
done

ctest --test-dir "$build" --output-on-failure -j"$jobs"
