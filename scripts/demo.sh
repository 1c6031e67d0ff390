#!/usr/bin/env bash
# The demo: builds vek, makes one week of demo entries (examples/make_demo.py) in a temporary
# folder with a hive of their own, and runs build/vek on them: today shows the entry of the
# third day. With a $DISPLAY the real popup appears and the real sound plays; without one,
# vek runs on a private Xvfb with a desktop background of its own and SDL's dummy sound
# driver, and a screenshot of that desktop with the popup on it is saved.
#
# Usage: scripts/demo.sh [SCREENSHOT.png]   (the screenshot's path, without a display)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vek vek-reg vek-x11 vek-sdl >/dev/null

demo=$(mktemp -d "${TMPDIR:-/tmp}/vek-demo.XXXXXX")
export VEK_REGISTRY="$demo/registry.sqlite3"
python3 examples/make_demo.py "$demo" --days-ago 3 --desktop >/dev/null
build/vek-reg import "$demo/demo.reg" >/dev/null
echo "Demo entries and settings: $demo (hive: $VEK_REGISTRY)"

if [ -n "${DISPLAY:-}" ]; then
  build/vek
  echo "vek has run on $DISPLAY."
  exit 0
fi

shot=${1:-$demo/vek-demo.png}
xvfb_pid=
vek_pid=
cleanup() {
  [ -n "$vek_pid" ] && kill "$vek_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A server of the demo's own, whose background set below outlives its client.
source scripts/xvfb.sh
start_xvfb "$demo"
display -window root "$demo/desktop.ppm" || true  # it sets the background, then reports 1

SDL_AUDIODRIVER=dummy build/vek &
vek_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --classname '^vek$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.05
done
if [ -z "$window" ]; then
  wait "$vek_pid" || true
  vek_pid=
  echo "vek showed no popup (it shows one a day per hive; see $demo)" >&2
  exit 1
fi
sleep 0.3  # let the popup paint
import -window root "$shot"
wait "$vek_pid"
vek_pid=
echo "Screenshot of the desktop with the popup: $shot"
