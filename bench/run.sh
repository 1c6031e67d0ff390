#!/usr/bin/env bash
# Times the run that stops at a gate, the common case at every login: build/vek on a hive
# whose State is 0 and on one already stamped today, against an empty C program, in
# alternating runs; then counts the instructions of each whole process with callgrind.
#
# Usage: bench/run.sh [ROUNDS]   (VEK_BUILD_DIR: the build folder, default build/)
# Targets: median wall time within 1.5 times the empty program's, under 1,000,000
# instructions.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${VEK_BUILD_DIR:-$here/../build}
rounds=${1:-400}
vek=$build/vek
vek_reg=$build/vek-reg
for tool in "$vek" "$vek_reg"; do
  [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -O2 -o "$work/spawn_timer" "$here/spawn_timer.c"
printf 'int main(void) { return 0; }\n' > "$work/empty.c"
cc -O2 -o "$work/empty" "$work/empty.c"

# Two hives: the switch off, and the switch on with today's UTC day already stamped.
make_hive() {  # NAME STATE DAY
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory]\r\n"State"=dword:%08x\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek]\r\n"Day"=dword:%08x\r\n"NoDays"=dword:00000007\r\n' \
    "$2" "$3" > "$work/$1.reg"
  VEK_REGISTRY=$work/$1.sqlite3 "$vek_reg" import "$work/$1.reg" > /dev/null
}
today=$(date -u +%-d)
make_hive off 0 "$today"
make_hive stamped 1 "$today"

# Both programs run in the same environment; only vek reads VEK_REGISTRY.
run_timer() {  # HIVE
  VEK_REGISTRY=$work/$1.sqlite3 "$work/spawn_timer" "$rounds" -- "$work/empty" -- "$vek"
}
mapfile -t off < <(run_timer off)
mapfile -t stamped < <(run_timer stamped)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "median wall time over $rounds alternating runs (microseconds):"
printf '  %-28s %8s   vek %8s   ratio %s\n' "State 0" "${off[0]}" "${off[1]}" "$(ratio "${off[1]}" "${off[0]}")"
printf '  %-28s %8s   vek %8s   ratio %s\n' "stamped today" "${stamped[0]}" "${stamped[1]}" "$(ratio "${stamped[1]}" "${stamped[0]}")"

instructions() {  # HIVE COMMAND
  VEK_REGISTRY=$work/$1.sqlite3 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$2" 2>&1 |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
echo "instructions of the whole process (callgrind):"
printf '  %-28s %10s\n' "empty program" "$(instructions off "$work/empty")"
printf '  %-28s %10s\n' "vek, State 0" "$(instructions off "$vek")"
printf '  %-28s %10s\n' "vek, stamped today" "$(instructions stamped "$vek")"
echo "targets: ratio at most 1.50, under 1,000,000 instructions"
