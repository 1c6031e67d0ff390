#!/usr/bin/env bash
# The benchmarks of vek, each a ratio measured in one run of rounds that take the programs
# in turn (spawn_timer.c: in an order of its own each round, the wall-time parts), with the
# median quoted:
#   1. a run stopped by the switch (State 0) and one stopped by today's stamp, against an
#      empty C program and a minimal C program that makes a State 0 run's reads with the
#      system's SQLite linked in (bench/minimal_sqlite.c): wall time, instructions of the
#      whole process (callgrind), minor page faults and system calls; also which libraries
#      such a run maps (never libX11 nor libSDL2);
#   2. a run that reaches the entry read, in a hive of 65,535 entries against one of 7;
#   3. vek-reg import of 65,535 entries against 7 (and 16,383), and its transactions;
#   4. on Xvfb: start to popup mapped against start to exit of a no-op run. (The sound's
#      end to the popup's unmap is measured by bench/sound.sh.)
#   5. pictures (bench/pictures.sh): peak memory of big and hostile pictures, and time to
#      the map of a big picture against a small one.
#
# Usage: bench/run.sh [ROUNDS]   (VEK_BUILD_DIR: the build folder, default build/)
# ROUNDS (default 400) is the number of rounds of the short runs; the imports and the
# showing runs take fewer (IMPORT_ROUNDS, default 5; SHOW_ROUNDS, default 9). Exits non-zero
# when a run stopped at a gate maps libX11 or libSDL2.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${VEK_BUILD_DIR:-$here/../build}
rounds=${1:-400}
import_rounds=${IMPORT_ROUNDS:-5}
show_rounds=${SHOW_ROUNDS:-9}
vek=$build/vek
vek_reg=$build/vek-reg

source "$here/common.sh"
bench_need "$vek" "$vek_reg"

cc -O2 -o "$work/spawn_timer" "$here/spawn_timer.c"
printf 'int main(void) { return 0; }\n' > "$work/empty.c"
cc -O2 -o "$work/empty" "$work/empty.c"
cc -O2 -o "$work/minimal_sqlite" "$here/minimal_sqlite.c" -l:libsqlite3.a -lm

import() {  # HIVE FILE
  VEK_REGISTRY=$1 "$vek_reg" import "$2" > /dev/null
}

# --- 1. Runs stopped at a gate ------------------------------------------------------------

# The switch off, and the switch on with today's UTC day already stamped.
make_gate_hive() {  # NAME STATE DAY
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory]\r\n"State"=dword:%08x\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek]\r\n"Day"=dword:%08x\r\n"NoDays"=dword:00000007\r\n' \
    "$2" "$3" > "$work/$1.reg"
  import "$work/$1.sqlite3" "$work/$1.reg"
}
today=$(date -u +%-d)
make_gate_hive off 0 "$today"
make_gate_hive stamped 1 "$today"

mapfile -t gate < <("$work/spawn_timer" "$rounds" -- "$work/empty" \
  -- "VEK_REGISTRY=$work/off.sqlite3" "$vek" -- "VEK_REGISTRY=$work/stamped.sqlite3" "$vek" \
  -- "VEK_REGISTRY=$work/off.sqlite3" "$work/minimal_sqlite")
echo "1. runs stopped at a gate: median wall time of $rounds rounds, each in its own order (microseconds)"
printf '   %-24s %9s\n' "empty C program" "${gate[0]}"
printf '   %-24s %9s   ratio %s   (target at most 1.35)\n' "vek, State 0" "${gate[1]}" "$(ratio "${gate[1]}" "${gate[0]}")"
printf '   %-24s %9s   ratio %s   (target at most 1.60)\n' "vek, stamped today" "${gate[2]}" "$(ratio "${gate[2]}" "${gate[0]}")"
printf '   %-24s %9s   ratio %s\n' "minimal SQLite program" "${gate[3]}" "$(ratio "${gate[3]}" "${gate[0]}")"

instructions() {  # HIVE COMMAND
  VEK_REGISTRY=$1 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$2" 2>&1 |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
echo "   instructions of the whole process (callgrind; targets under 360,000 for State 0 and 390,000 stamped):"
printf '   %-24s %9s\n' "empty C program" "$(instructions "$work/off.sqlite3" "$work/empty")"
printf '   %-24s %9s\n' "vek, State 0" "$(instructions "$work/off.sqlite3" "$vek")"
printf '   %-24s %9s\n' "vek, stamped today" "$(instructions "$work/stamped.sqlite3" "$vek")"
printf '   %-24s %9s\n' "minimal SQLite program" "$(instructions "$work/off.sqlite3" "$work/minimal_sqlite")"

# Minor page faults: the median of rounds alternating between the three programs.
faults() {  # HIVE COMMAND
  VEK_REGISTRY=$1 /usr/bin/time -f %R -o "$work/faults" "$2"
  cat "$work/faults"
}
for round in $(seq 21); do
  faults "$work/off.sqlite3" "$work/empty" >> "$work/faults.empty"
  faults "$work/off.sqlite3" "$vek" >> "$work/faults.off"
  faults "$work/stamped.sqlite3" "$vek" >> "$work/faults.stamped"
  faults "$work/off.sqlite3" "$work/minimal_sqlite" >> "$work/faults.minimal"
done
# System calls, every one the process makes from its execve on (strace).
calls() {  # HIVE COMMAND
  VEK_REGISTRY=$1 strace -f -qq -o "$work/calls" "$2"
  grep -cv '^[0-9]* +++ exited' "$work/calls"
}
echo "   minor page faults (median of 21 alternating rounds; target at most 95 for State 0)"
echo "   and system calls (strace; target at most 55 for State 0):"
printf '   %-24s %9s %9s\n' "empty C program" "$(median < "$work/faults.empty")" "$(calls "$work/off.sqlite3" "$work/empty")"
printf '   %-24s %9s %9s\n' "vek, State 0" "$(median < "$work/faults.off")" "$(calls "$work/off.sqlite3" "$vek")"
printf '   %-24s %9s %9s\n' "vek, stamped today" "$(median < "$work/faults.stamped")" "$(calls "$work/stamped.sqlite3" "$vek")"
printf '   %-24s %9s %9s\n' "minimal SQLite program" "$(median < "$work/faults.minimal")" "$(calls "$work/off.sqlite3" "$work/minimal_sqlite")"

# The loader's own account of every file it maps, including those opened later.
libraries() {  # HIVE
  VEK_REGISTRY=$1 LD_DEBUG=files "$vek" 2>&1 | sed -n 's/.*file=\([^ ]*\) .*needed by.*/\1/p;s/.*file=\([^ ]*\) .*dynamically loaded by.*/\1/p' |
    sort -u | tr '\n' ' '
}
drivers_mapped=0
for hive in off stamped; do
  mapped=$(libraries "$work/$hive.sqlite3")
  printf '   libraries mapped, %-8s %s\n' "$hive:" "$mapped"
  case $mapped in *libX11*|*libSDL2*) drivers_mapped=1 ;; esac
done
if [ "$drivers_mapped" = 0 ]; then
  echo "   neither libX11 nor libSDL2 is mapped"
else
  echo "   FAIL: a run stopped at a gate mapped libX11 or libSDL2"
fi

# --- 2. The entry read in a large hive ----------------------------------------------------

# Every entry names the same picture and sound; the start date lies so far back that the
# last entry is today's. The hives are read-only, so no run stamps the day (a stamp that
# cannot be written lets every run through), and with no display each run ends right after
# the entry read, when the popup cannot be created.
python3 "$here/make_entries.py" media "$work/picture.bmp" "$work/sound.wav" 0.5
for count in 7 16383 65535; do
  python3 "$here/make_entries.py" reg "$count" "$work/e$count.reg" "$work/picture.bmp" "$work/sound.wav"
done
import "$work/e7.sqlite3" "$work/e7.reg"
import "$work/e65535.sqlite3" "$work/e65535.reg"
chmod 0444 "$work/e7.sqlite3" "$work/e65535.sqlite3"
entry_rounds=$(( rounds / 4 > 0 ? rounds / 4 : 1 ))
mapfile -t entry < <(env -u DISPLAY "$work/spawn_timer" "$entry_rounds" \
  -- "VEK_REGISTRY=$work/e7.sqlite3" "$vek" -- "VEK_REGISTRY=$work/e65535.sqlite3" "$vek")
echo
echo "2. a run to the entry read: median wall time of $entry_rounds rounds, each in its own order (microseconds)"
printf '   %-24s %9s\n' "hive of 7 entries" "${entry[0]}"
printf '   %-24s %9s   ratio %s   (target at most 1.20)\n' "hive of 65,535 entries" "${entry[1]}" "$(ratio "${entry[1]}" "${entry[0]}")"

# --- 3. vek-reg import --------------------------------------------------------------------

declare -A import_times import_median
for ((r = 0; r < import_rounds; r++)); do
  for count in 7 16383 65535; do
    rm -f "$work/i.sqlite3"
    start=$EPOCHREALTIME
    import "$work/i.sqlite3" "$work/e$count.reg"
    import_times[$count]+="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (b - a) * 1e6 }') "
  done
done
# Each write transaction makes the rollback journal once and syncs it and the hive.
transactions() {  # COUNT
  rm -f "$work/i.sqlite3"
  VEK_REGISTRY=$work/i.sqlite3 strace -f -qq -o "$work/trace" -e trace=openat,fsync,fdatasync \
    "$vek_reg" import "$work/e$1.reg" > /dev/null
  printf 'journals made: %s   syncs: %s' "$(grep -c 'journal.*O_CREAT' "$work/trace")" \
    "$(grep -c sync "$work/trace")"
}
echo
echo "3. vek-reg import into a new hive: median wall time of $import_rounds alternating rounds (microseconds)"
for count in 7 16383 65535; do
  import_median[$count]=$(tr ' ' '\n' <<< "${import_times[$count]}" | grep . | median)
done
for count in 7 16383 65535; do
  per_entry=$(awk -v t="${import_median[$count]}" -v t7="${import_median[7]}" -v n="$count" \
    'BEGIN { if (n > 7) printf "%.2f", (t - t7) / (n - 7); else printf "-" }')
  printf '   %-24s %9s   per entry beyond 7: %6s   %s\n' "$count entries" "${import_median[$count]}" "$per_entry" "$(transactions "$count")"
done
printf '   65,535 against 7 scaled (7 entries cost x 65535/7): ratio %s\n' \
  "$(awk -v a="${import_median[65535]}" -v b="${import_median[7]}" 'BEGIN { printf "%.3f", a / (b * 65535 / 7) }')"
echo "   (linear: the cost per entry is the same at 16,383 and 65,535; one transaction: one"
echo "   journal whatever the size, whose syncs grow only when the page cache spills)"

# --- 4. The popup on Xvfb -----------------------------------------------------------------

echo
if ! command -v Xvfb > /dev/null || ! cc -O2 -o "$work/map_watch" "$here/map_watch.c" -lX11 2> /dev/null; then
  echo "4. skipped: Xvfb or the X11 headers are missing"
  exit "$drivers_mapped"
fi
bench_xvfb
noop_exit=() shown_map=()
for ((r = 0; r < show_rounds; r++)); do
  read -r _ _ exited _ < <("$work/map_watch" -- "VEK_REGISTRY=$work/off.sqlite3" "$vek")
  noop_exit+=("$exited")
  read -r mapped _ _ < <("$work/map_watch" -- "VEK_REGISTRY=$work/e7.sqlite3" SDL_AUDIODRIVER=dummy "$vek")
  shown_map+=("$mapped")
done
m_exit=$(printf '%s\n' "${noop_exit[@]}" | median)
m_map=$(printf '%s\n' "${shown_map[@]}" | median)
echo "4. on Xvfb: medians of $show_rounds alternating rounds (microseconds)"
printf '   %-32s %9s\n' "start to exit, no-op run" "$m_exit"
printf '   %-32s %9s   ratio %s   (reported)\n' "start to popup mapped" "$m_map" "$(ratio "$m_map" "$m_exit")"
# --- 5. Pictures: memory and time to the map (bench/pictures.sh) -------------------------

echo
echo "5. pictures:"
VEK_BUILD_DIR=$build "$here/pictures.sh" | sed 's/^/   /'
exit "$drivers_mapped"
