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
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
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

# One X server for the end-to-end tests, kept alive between clients (-noreset) so that
# the root properties and background a test sets survive from one step to the next.
xvfb_log=$(mktemp)
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 >"$xvfb_log" 2>&1 3>"$xvfb_log.fd" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$xvfb_log" "$xvfb_log.fd"' EXIT
for _ in $(seq 100); do
  [ -s "$xvfb_log.fd" ] && break
  sleep 0.1
done
[ -s "$xvfb_log.fd" ] || { echo "Xvfb did not start:" >&2; cat "$xvfb_log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$xvfb_log.fd")"

# faketime names a semaphore and a shared memory segment after its own pid and leaves them
# behind when it is killed; a later faketime that gets the same pid then refuses to start.
# Clear those of processes that are gone.
for left in /dev/shm/sem.faketime_sem_* /dev/shm/faketime_shm_*; do
  [ -e "$left" ] || continue
  kill -0 "${left##*_}" 2>/dev/null || rm -f "$left"
done

ctest --test-dir "$build" --output-on-failure -j"$jobs"
