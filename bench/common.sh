# common.sh: sourced by the benchmark scripts. It gives them a scratch folder, $work,
# removed at exit together with every process whose pid is in $pids; bench_xvfb, an X server
# of the script's own on $DISPLAY (scripts/xvfb.sh), stopped at exit; and the statistics the
# scripts quote: median, ratio and range of numbers read one a line; bench_need, the check
# that what a script runs has been built.
work=$(mktemp -d)
pids=()
bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  chmod -R u+w "$work" && rm -rf "$work"
}
trap bench_cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
bench_xvfb() {
  start_xvfb "$work"
  pids+=("$xvfb_pid")
}

# Stops the script unless every named program has been built.
bench_need() {
  for tool in "$@"; do
    [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo " .. " hi }'; }
