#!/usr/bin/env bash
# The sound benchmarks of vek, on a private Xvfb and sound servers that the script starts in
# a runtime folder of its own (PulseAudio with a float null sink; PipeWire, WirePlumber and
# pipewire-pulse on a bus of their own, where they run):
#   1. the sound's end to the popup's unmap: from the moment the device took the sound's
#      last frame (device_writes.so, an LD_PRELOAD shim timing SDL's writes to the back end)
#      to the UnmapNotify seen by an X client (map_watch), median of ROUNDS runs per back
#      end (target at most 30 ms);
#   2. wakeups of vek's own threads while a 10 s sound plays through PulseAudio, from the
#      context switches in /proc/PID/task/*/status over 6 s of it (target at most 20/s; the
#      threads of SDL and of the sound libraries are not vek's);
#   3. a one-hour 44.1 kHz stereo sound and a 3.5 GB sparse one against a one-second sound:
#      peak RSS of the run and start to popup mapped, median of MEMORY_ROUNDS runs (target:
#      within 16 MB, and mapped as quickly); and the peak RSS of runs that played 3 s.
#
# Usage: bench/sound.sh [ROUNDS]   (default 9; VEK_BUILD_DIR: the build folder, default build/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${VEK_BUILD_DIR:-$here/../build}
rounds=${1:-9}
memory_rounds=${MEMORY_ROUNDS:-5}
vek=$build/vek

source "$here/common.sh"
bench_need "$vek" "$build/vek-reg"

cc -O2 -o "$work/map_watch" "$here/map_watch.c" -lX11
cc -O2 -shared -fPIC -o "$work/device_writes.so" "$here/device_writes.c" -ldl

bench_xvfb

# The media: sounds with no silent sample (a tone riding on an offset), so that the last
# write holding sound is the one with the last frame.
python3 "$here/make_entries.py" media "$work/picture.bmp" "$work/unused.wav" 0.1
tone() {  # FILE SECONDS
  sox -n -r 44100 -c 2 -b 16 "$1" synth "$2" sine 440 vol 0.4 dcshift 0.5
}
tone "$work/tone.wav" 1
tone "$work/ten.wav" 10
hive() {  # NAME SOUND: a read-only hive whose every run shows the popup with SOUND
  python3 "$here/make_entries.py" reg 7 "$work/$1.reg" "$work/picture.bmp" "$2"
  VEK_REGISTRY=$work/$1.sqlite3 "$build/vek-reg" import "$work/$1.reg" > /dev/null
  chmod 0444 "$work/$1.sqlite3"
}
hive tone "$work/tone.wav"
hive ten "$work/ten.wav"

# --- The sound servers --------------------------------------------------------------------

runtime=$work/runtime
mkdir -p "$runtime/pulse" "$work/home/pipewire/pipewire.conf.d"
chmod 0700 "$runtime"
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' > "$work/home/.asoundrc"
printf 'context.properties = { default.clock.rate = 44100 default.clock.allowed-rates = [ 44100 ] }\n' \
  > "$work/home/pipewire/pipewire.conf.d/rate.conf"
server_env=(HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_RUNTIME_DIR="$runtime"
            PULSE_RUNTIME_PATH="$runtime/pulse" PIPEWIRE_RUNTIME_DIR="$runtime"
            PULSE_SERVER="unix:$runtime/pulse/native")
null_sink="sink_name=vek format=float32le rate=44100 channels=2 norewinds=1"
answering() { for _ in $(seq 100); do env "${server_env[@]}" pactl info > /dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
server_pids=()
stop_servers() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${server_pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  server_pids=()
  rm -rf "${runtime:?}"/* && mkdir -p "$runtime/pulse"
}
start_pulseaudio() {
  env "${server_env[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=false \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native" \
    -L "module-null-sink $null_sink" > "$work/pulseaudio.log" 2>&1 &
  server_pids+=($!)
  pids+=($!)
  answering
}
start_pipewire() {
  command -v pipewire > /dev/null && command -v wireplumber > /dev/null && command -v pipewire-pulse > /dev/null || return 1
  local bus="unix:path=$runtime/bus"
  env "${server_env[@]}" dbus-daemon --session --nofork --nopidfile --address="$bus" > "$work/dbus.log" 2>&1 &
  server_pids+=($!) pids+=($!)
  env "${server_env[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" pipewire > "$work/pipewire.log" 2>&1 &
  server_pids+=($!) pids+=($!)
  for _ in $(seq 100); do [ -S "$runtime/pipewire-0" ] && [ -S "$runtime/bus" ] && break; sleep 0.05; done
  env "${server_env[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" wireplumber > "$work/wireplumber.log" 2>&1 &
  server_pids+=($!) pids+=($!)
  env "${server_env[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" pipewire-pulse > "$work/pipewire-pulse.log" 2>&1 &
  server_pids+=($!) pids+=($!)
  answering || return 1
  env "${server_env[@]}" pactl load-module module-null-sink $null_sink > /dev/null &&
    env "${server_env[@]}" pactl set-default-sink vek
  for _ in $(seq 100); do
    [ "$(env "${server_env[@]}" pactl get-default-sink 2> /dev/null)" = vek ] && return 0
    sleep 0.05
  done
  return 1
}

# One run of vek with its popup timed: "mapped unmapped exited rss lag" (map_watch).
timed_run() {  # HIVE DRIVER [--kill]
  rm -f "$work/device.log"
  env "${server_env[@]}" VEK_DEVICE_LOG="$work/device.log" "$work/map_watch" ${3:-} -- \
    VEK_REGISTRY="$work/$1.sqlite3" SDL_AUDIODRIVER="$2" LD_PRELOAD="$work/device_writes.so" "$vek"
}

# --- 1. The sound's end to the unmap ------------------------------------------------------

echo "1. from the device taking the sound's last frame to the popup's unmap (ms; 1 s tone,"
echo "   44.1 kHz stereo, median and range of $rounds runs; target at most 30)"
lag_of() {  # DRIVER
  local lags=() result
  for ((r = 0; r < rounds; r++)); do
    read -r _ _ _ _ lag < <(timed_run tone "$1")
    lags+=("$lag")
  done
  if printf '%s\n' "${lags[@]}" | grep -q -- '^-1$'; then
    result="no device write or no unmap seen"
  else
    result="$(printf '%s\n' "${lags[@]}" | median | awk '{ printf "%.1f", $1 / 1000 }')   ($(printf '%s\n' "${lags[@]}" | range | awk '{ printf "%.1f .. %.1f", $1 / 1000, $3 / 1000 }'))"
  fi
  printf '   %-34s %s\n' "$2" "$result"
}
if start_pulseaudio; then
  lag_of pulseaudio "pulseaudio (null sink)"
  lag_of alsa "alsa through its pulse plugin"
  stop_servers
else
  echo "   pulseaudio did not start"
fi
if start_pipewire; then
  lag_of pipewire "pipewire (native)"
  lag_of pulseaudio "pipewire-pulse"
  stop_servers
else
  echo "   pipewire did not start here"
  stop_servers
fi
SDL_DISKAUDIOFILE=/dev/null lag_of disk "SDL's disk driver (to /dev/null)"

# --- 2. Wakeups while a sound plays -------------------------------------------------------

echo
echo "2. wakeups of vek's threads while a 10 s sound plays through pulseaudio (per second, over 6 s)"
switches() {  # PID: "TID NAME COUNT" per thread, voluntary and involuntary switches together
  for task in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${task##*/}" "$(tr ' ' '_' < "$task/comm")" \
      "$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")"
  done 2> /dev/null
}
if start_pulseaudio; then
  env "${server_env[@]}" VEK_REGISTRY="$work/ten.sqlite3" SDL_AUDIODRIVER=pulseaudio "$vek" &
  vek_pid=$!
  pids+=("$vek_pid")
  sleep 2
  switches "$vek_pid" > "$work/before"
  sleep 6
  switches "$vek_pid" > "$work/after"
  wait "$vek_pid" || true
  join <(sort "$work/before") <(sort "$work/after") |
    awk '{ rate = ($5 - $3) / 6; own = $2 ~ /^vek/; if (own) total += rate
           printf "   %-20s %7.1f   %s\n", $2, rate, own ? "vek" : "not vek" }
         END { printf "   %-20s %7.1f   (target at most 20)\n", "vek in all", total }'
  stop_servers
else
  echo "   pulseaudio did not start"
fi

# --- 3. Long sounds -----------------------------------------------------------------------

echo
echo "3. a long sound against a one-second one: peak RSS (MB) and start to popup mapped (ms),"
echo "   medians of $memory_rounds runs through SDL's dummy driver, each killed once the popup is mapped"
tone "$work/hour.wav" 3600
# A header that leaves the sizes open, then 3.5 GB of holes: silence that costs no disk.
python3 - "$work/sparse.wav" << 'PY'
import struct, sys
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE")
    f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16))
    f.write(b"data" + struct.pack("<I", 0xFFFFFFFF))
    f.truncate(3_500_000_000)
PY
hive hour "$work/hour.wav"
hive sparse "$work/sparse.wav"
declare -A rss map
for ((r = 0; r < memory_rounds; r++)); do
  for name in tone hour sparse; do
    read -r mapped _ _ peak _ < <(timed_run "$name" dummy --kill)
    rss[$name]+="$peak " map[$name]+="$mapped "
  done
done
# The same sounds played for 3 s (or to their end), to see that reading as it plays stays
# bounded: the whole run's peak RSS.
played() {  # HIVE
  read -r _ _ _ peak _ < <(env "${server_env[@]}" "$work/map_watch" -- VEK_REGISTRY="$work/$1.sqlite3" \
    SDL_AUDIODRIVER=dummy "$(command -v timeout)" 3 "$vek")
  awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }'
}
for name in tone hour sparse; do
  peak=$(tr ' ' '\n' <<< "${rss[$name]}" | grep . | median)
  shown=$(tr ' ' '\n' <<< "${map[$name]}" | grep . | median)
  printf '   %-34s %8.1f MB %8.1f ms' "$name ($(du -h --apparent-size "$work/$name.wav" | cut -f1))" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$(awk -v u="$shown" 'BEGIN { print u / 1000 }')"
  if [ "$name" = tone ]; then
    base_rss=$peak base_map=$shown
    echo
  else
    printf '   %+.1f MB, %+.1f ms against one second\n' "$(awk -v a="$peak" -v b="$base_rss" 'BEGIN { print (a - b) / 1024 }')" \
      "$(awk -v a="$shown" -v b="$base_map" 'BEGIN { print (a - b) / 1000 }')"
  fi
done
printf '   peak RSS of runs that played 3 s (the one-second tone whole): tone %s MB, hour %s MB, sparse %s MB\n' \
  "$(played tone)" "$(played hour)" "$(played sparse)"
