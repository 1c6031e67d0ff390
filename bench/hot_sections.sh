#!/usr/bin/env bash
# Writes platform/kernel/gate_sections.txt: the code sections of every function that a run
# stopped at a gate executes (State 0, and stamped today), the busiest first, as callgrind
# counts them. vek's link lays these out together, so that such a run touches fewer pages
# of code; a function missing from the list only lies elsewhere. Run it after changes to
# what a gate run calls, with vek built (VEK_BUILD_DIR: the build folder, default build/).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${VEK_BUILD_DIR:-$here/../build}
vek=$build/vek
vek_reg=$build/vek-reg
source "$here/common.sh"
bench_need "$vek" "$vek_reg"

today=$(date -u +%-d)
for state in 0 1; do
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory]\r\n"State"=dword:%08x\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvelin\\Quillory\\Vek]\r\n"Day"=dword:%08x\r\n"NoDays"=dword:00000007\r\n' \
    "$state" "$today" > "$work/gate$state.reg"
  VEK_REGISTRY=$work/gate$state.sqlite3 "$vek_reg" import "$work/gate$state.reg" > /dev/null
  VEK_REGISTRY=$work/gate$state.sqlite3 valgrind --tool=callgrind --demangle=no \
    --callgrind-out-file="$work/profile$state" "$vek" 2> /dev/null
done
# Every function of the executable itself in callgrind's account of each run, by its
# symbol ("file:name [object]" lines; a name seen again in recursion carries "'N").
for state in 0 1; do
  callgrind_annotate --threshold=100 "$work/profile$state" |
    sed -n "s|^ *[0-9,]* *([ 0-9.]*%) *[^ ]*:\([^ ]*\) \[$(realpath "$vek")\]\$|\1|p"
# main and the static initializers lie in .text.startup.NAME; a complete constructor or
# destructor (C1, D1) is an alias of the base one (C2, D2), whose section it shares.
done | sed "s/'[0-9]*\$//" | grep -v '^0x' | awk '
  { name = ($0 ~ /^(main|_GLOBAL__sub_I_.*)$/ ? ".text.startup." : ".text.") $0
    alias = name; sub(/C1E/, "C2E", alias); sub(/D1E/, "D2E", alias) }
  !seen[name]++ { print name }
  alias != name && !seen[alias]++ { print alias }' \
  > "$here/../platform/kernel/gate_sections.txt"
wc -l < "$here/../platform/kernel/gate_sections.txt"
