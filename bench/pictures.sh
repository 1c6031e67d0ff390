#!/usr/bin/env bash
# The picture benchmarks of vek, on a private Xvfb with SDL's dummy sound driver, each
# measured in one run of alternating rounds with the median quoted:
#   1. the peak RSS of a whole popup run with a 2048 x 1536 24-bit picture above the same
#      run with a 64 x 64 one, in copies of the big picture's pixel bytes (target at most
#      3.5), and the same for a 118-byte file that claims 8192 x 8192 x 32;
#   2. start to popup mapped with a 1024 x 768 24-bit picture against a 64 x 64 one
#      (target at most 1.5), with the minor page faults the process had taken when it
#      mapped the window (faults_at_map.c) and, from one callgrind run of each, the
#      instructions it had run by then; these two do not move with the machine's load.
#
# Usage: bench/pictures.sh   (VEK_BUILD_DIR: the build folder, default build/;
# PICTURE_ROUNDS: rounds of each, default 31)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${VEK_BUILD_DIR:-$here/../build}
rounds=${PICTURE_ROUNDS:-31}
vek=$build/vek
vek_reg=$build/vek-reg
if ! command -v Xvfb > /dev/null; then
  echo "pictures: skipped, Xvfb is missing"
  exit 0
fi

source "$here/common.sh"
bench_need "$vek" "$vek_reg"
cc -O2 -o "$work/map_watch" "$here/map_watch.c" -lX11
cc -O2 -shared -fPIC -o "$work/faults_at_map.so" "$here/faults_at_map.c" -ldl
bench_xvfb

# One hive for each picture, all with the same short tone; the hives are read-only, so no
# run stamps the day.
python3 "$here/make_entries.py" media "$work/unused.bmp" "$work/sound.wav" 0.3
python3 "$here/make_pictures.py" plain "$work/small.bmp" 64 64
python3 "$here/make_pictures.py" plain "$work/medium.bmp" 1024 768
python3 "$here/make_pictures.py" plain "$work/big.bmp" 2048 1536
python3 "$here/make_pictures.py" claim "$work/claim.bmp"
for picture in small medium big claim; do
  python3 "$here/make_entries.py" reg 7 "$work/$picture.reg" "$work/$picture.bmp" "$work/sound.wav"
  VEK_REGISTRY=$work/$picture.sqlite3 "$vek_reg" import "$work/$picture.reg" > /dev/null
  chmod 0444 "$work/$picture.sqlite3"
done
run() { echo "--" "VEK_REGISTRY=$work/$1.sqlite3" SDL_AUDIODRIVER=dummy "$vek"; }

# --- 1. Peak memory -----------------------------------------------------------------------

# shellcheck disable=SC2046
mapfile -t peak < <(python3 "$here/peak_rss.py" "$rounds" $(run small) $(run big) $(run claim))
pixel_kib=$(( 2048 * 1536 * 3 / 1024 ))
echo "1. peak RSS of a popup run: median of $rounds alternating rounds (KiB)"
printf '   %-36s %9s\n' "64 x 64 x 24 picture" "${peak[0]}"
printf '   %-36s %9s   %s copies of its %s KiB of pixels above it   (target at most 3.5)\n' \
  "2048 x 1536 x 24 picture" "${peak[1]}" "$(ratio $(( peak[1] - peak[0] )) "$pixel_kib")" "$pixel_kib"
printf '   %-36s %9s   %+d KiB against the 64 x 64 run\n' "118 bytes claiming 8192 x 8192 x 32" \
  "${peak[2]}" "$(( peak[2] - peak[0] ))"

# --- 2. Start to popup mapped -------------------------------------------------------------

# One run to its map: the microseconds, then the minor faults by the map.
mapped_run() {
  local mapped
  read -r mapped _ < <(VEK_FAULTS_LOG=$work/faults "$work/map_watch" --kill -- "VEK_REGISTRY=$work/$1.sqlite3" \
    SDL_AUDIODRIVER=dummy "LD_PRELOAD=$work/faults_at_map.so" "$vek")
  echo "$mapped $(cat "$work/faults")"
}
# The instructions by the map, from callgrind's profile part dumped as the window is mapped.
instructions_to_map() {
  rm -f "$work"/callgrind.*
  VEK_REGISTRY=$work/$1.sqlite3 SDL_AUDIODRIVER=dummy valgrind --tool=callgrind --dump-instr=no \
    --dump-before=XMapRaised --dump-before=XMapWindow --callgrind-out-file="$work/callgrind.%p" \
    "$vek" 2> /dev/null || true
  awk '/^summary:/ { print $2; exit }' "$work"/callgrind.*.1
}

small_map=() medium_map=() small_faults=() medium_faults=()
for ((r = 0; r < rounds; r++)); do
  read -r mapped faults < <(mapped_run small)
  small_map+=("$mapped") small_faults+=("$faults")
  read -r mapped faults < <(mapped_run medium)
  medium_map+=("$mapped") medium_faults+=("$faults")
done
m_small=$(printf '%s\n' "${small_map[@]}" | median)
m_medium=$(printf '%s\n' "${medium_map[@]}" | median)
f_small=$(printf '%s\n' "${small_faults[@]}" | median)
f_medium=$(printf '%s\n' "${medium_faults[@]}" | median)
echo
echo "2. start to popup mapped on Xvfb: median of $rounds alternating rounds (microseconds;"
echo "   minor faults and instructions by the map)"
printf '   %-36s %9s   %6s faults   %s instructions\n' "64 x 64 x 24 picture" "$m_small" "$f_small" "$(instructions_to_map small)"
printf '   %-36s %9s   %6s faults   %s instructions   ratio %s   (target at most 1.5)\n' "1024 x 768 x 24 picture" \
  "$m_medium" "$f_medium" "$(instructions_to_map medium)" "$(ratio "$m_medium" "$m_small")"
