#!/usr/bin/env bash
# The registry at scale: vek-reg import, export and query /s of COUNT values (default
# 1,000,000) in keys of 1,000, each run timed and its peak resident memory taken by
# /usr/bin/time, the median of ROUNDS rounds (default 3) quoted. Import also runs with a
# quarter of the values, to show that its cost per value stays the same, and once more on
# the export (UTF-16, far past the 64 MiB that import once refused).
#
# Targets: export and query /s each at most 2x the import of the same file; all three
# under 64 MB of peak RSS; import linear.
#
# Usage: bench/registry_scale.sh [COUNT [ROUNDS]]   (VEK_BUILD_DIR: the build folder)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${VEK_BUILD_DIR:-$here/../build}
count=${1:-1000000}
rounds=${2:-3}
vek_reg=$build/vek-reg

source "$here/common.sh"
bench_need "$vek_reg"
quarter=$(( count / 4 ))
python3 "$here/make_values.py" "$count" "$work/all.reg"
python3 "$here/make_values.py" "$quarter" "$work/quarter.reg"

# Runs vek-reg on HIVE with ARGS; prints "seconds peak_kilobytes".
measure() {  # HIVE ARGS...
  local hive=$1
  shift
  VEK_REGISTRY=$hive /usr/bin/time -f '%e %M' -o "$work/time" "$vek_reg" "$@" > /dev/null
  cat "$work/time"
}

declare -A seconds kilobytes
for ((r = 0; r < rounds; r++)); do
  for step in import_quarter import export query reimport; do
    case $step in
      import_quarter) rm -f "$work/q.sqlite3"; read -r s k < <(measure "$work/q.sqlite3" import "$work/quarter.reg") ;;
      import) rm -f "$work/h.sqlite3"; read -r s k < <(measure "$work/h.sqlite3" import "$work/all.reg") ;;
      export) read -r s k < <(measure "$work/h.sqlite3" export 'HKCU\Software\Scale' "$work/out.reg" /y) ;;
      query) read -r s k < <(measure "$work/h.sqlite3" query 'HKCU\Software\Scale' /s) ;;
      reimport) rm -f "$work/r.sqlite3"; read -r s k < <(measure "$work/r.sqlite3" import "$work/out.reg") ;;
    esac
    seconds[$step]+="$s "
    kilobytes[$step]+="$k "
  done
done
m() { tr ' ' '\n' <<< "$1" | grep . | median; }
t_import=$(m "${seconds[import]}")
t_quarter=$(m "${seconds[import_quarter]}")
echo "registry at scale: medians of $rounds rounds (wall seconds, peak RSS in MB)"
for step in import_quarter import export query reimport; do
  t=$(m "${seconds[$step]}")
  mb=$(awk -v k="$(m "${kilobytes[$step]}")" 'BEGIN { printf "%.1f", k / 1024 }')
  case $step in
    import_quarter) label="import of $quarter values"; note="" ;;
    import) label="import of $count values"; note="  per value: $(awk -v a="$t" -v n="$count" 'BEGIN { printf "%.2f", a * 1e6 / n }') us (quarter: $(awk -v a="$t_quarter" -v n="$quarter" 'BEGIN { printf "%.2f", a * 1e6 / n }') us)" ;;
    export) label="export of $count values"; note="  against the import: $(ratio "$t" "$t_import") (target at most 2)" ;;
    query) label="query /s of $count values"; note="  against the import: $(ratio "$t" "$t_import") (target at most 2)" ;;
    reimport) label="import of that export"; note="  ($(( $(stat -c %s "$work/out.reg") >> 20 )) MiB of UTF-16)" ;;
  esac
  printf '   %-30s %8s s %7s MB%s\n' "$label" "$t" "$mb" "$note"
done
echo "   (target: every peak under 64 MB)"
