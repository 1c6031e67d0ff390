#!/usr/bin/env bash
# The popup of an intricate shape on Xvfb: a 1000x700 picture of a one-pixel checkerboard of
# white and colour (350,000 separate pixels to cut out), shown by build/vek with SDL's dummy
# sound driver. Reports, as medians of ROUNDS runs, the time from the popup's map to the
# screen showing it whole (every coloured pixel there and the desktop through every white
# one), and from its unmap to the desktop restored under it, both read back from the server.
#
# Usage: bench/shape.sh [ROUNDS]   (VEK_BUILD_DIR: the build folder, default build/)
# Target: the popup whole within 100 ms of its map.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${VEK_BUILD_DIR:-$here/../build}
rounds=${1:-5}
source "$here/common.sh"
bench_need "$build/vek" "$build/vek-reg"

cc -O2 -o "$work/shape_watch" "$here/shape_watch.c" -lX11
convert -size 1000x700 pattern:gray50 -fill '#c81e28' -opaque black -type Palette BMP3:"$work/checkerboard.bmp"
python3 "$here/make_entries.py" media "$work/unused.bmp" "$work/sound.wav" 0.5
python3 "$here/make_entries.py" reg 1 "$work/entries.reg" "$work/checkerboard.bmp" "$work/sound.wav"
VEK_REGISTRY=$work/hive.sqlite3 "$build/vek-reg" import "$work/entries.reg" > /dev/null
chmod 0444 "$work/hive.sqlite3"  # no stamp: every run shows the popup

bench_xvfb
xsetroot -solid '#336699'
whole=() restored=()
for ((r = 0; r < rounds; r++)); do
  read -r w s < <("$work/shape_watch" c81e28 336699 350000 -- "VEK_REGISTRY=$work/hive.sqlite3" \
    SDL_AUDIODRIVER=dummy "$build/vek")
  whole+=("$w") restored+=("$s")
done
echo "the 1000x700 checkerboard's popup on Xvfb: medians of $rounds runs (microseconds; -1: never)"
printf '   %-36s %9s   (target at most 100000)\n' "map to the popup whole" "$(printf '%s\n' "${whole[@]}" | median)"
printf '   %-36s %9s\n' "unmap to the desktop restored" "$(printf '%s\n' "${restored[@]}" | median)"
