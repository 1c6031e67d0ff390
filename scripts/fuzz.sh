#!/usr/bin/env bash
# The fuzzing command: builds every fuzz target of tests/fuzz/ with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, then runs them all at once,
# each for the given time, from its seed corpus and its past findings. Exits non-zero when a
# target crashed, hung, leaked, broke a property or drew a sanitizer report; the input that
# did it is saved under build-fuzz/findings/<target>/ and its report in
# build-fuzz/logs/<target>.log. Once fixed, the input goes to tests/fuzz/regressions/<target>/,
# which CTest replays in the normal build.
#
#   scripts/fuzz.sh [seconds]     each target runs that long (60 by default)
#
# Needs clang and the compiler runtime with libFuzzer (Debian: clang, libclang-rt-dev, or
# their versioned packages such as clang-14 and libclang-rt-14-dev).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-60}
build=build-fuzz
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (install clang and libclang-rt-dev)" >&2; exit 1; }

targets=()
for source in tests/fuzz/*_target.cpp; do
  name=$(basename "$source" _target.cpp)
  targets+=("$name")
done

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVEK_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target "${targets[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Nothing that the targets run may reach a real display or sound device.
unset DISPLAY
export SDL_AUDIODRIVER=dummy
# The targets that write make a hive per input: keep them in memory where there is room.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

pids=()
for name in "${targets[@]}"; do
  mkdir -p "$build/corpus/$name" "$build/findings/$name" "$build/logs"
  # New inputs go to the first folder, in the build, so the seeds in git stay as they are.
  folders=("$build/corpus/$name" "tests/fuzz/corpus/$name")
  [ -d "tests/fuzz/regressions/$name" ] && folders+=("tests/fuzz/regressions/$name")
  "$build/fuzz_$name" "${folders[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name/" >"$build/logs/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$' || echo "?")
    echo "$name: no finding in $runs runs"
  else
    status=1
    echo "$name: FINDING, see $build/logs/$name.log; input in $build/findings/$name/:"
    ls "$build/findings/$name/"
    grep -m 3 -E 'ERROR|SUMMARY|fuzz: property' "$build/logs/$name.log" || true
  fi
done
exit "$status"
