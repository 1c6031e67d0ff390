#!/usr/bin/env bash
# compositor.sh: the part of session.sh that runs on the session bus: starts the compositor
# named by VEK_DESKTOP on the monitors of VEK_MONITORS, waits until its Xwayland answers,
# runs the command with that display, and stops the compositor. Not meant to be run alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*" >&2; exit 77; }
log=/tmp/compositor.log
export VEK_COMPOSITOR_LOG=$log

IFS=, read -r -a sizes <<<"$VEK_MONITORS"
case $VEK_DESKTOP in
  gnome)
    # The probe extension (gnome_probe/) answers the tests' questions from inside the shell.
    extensions=$XDG_DATA_HOME/gnome-shell/extensions
    mkdir -p "$extensions"
    cp -r "$here/gnome_probe" "$extensions/vek-probe@vek.test"
    gsettings set org.gnome.shell enabled-extensions "['vek-probe@vek.test']"
    arguments=(--headless --wayland)
    for size in "${sizes[@]}"; do arguments+=(--virtual-monitor "$size"); done
    gnome-shell "${arguments[@]}" >"$log" 2>&1 &
    ready() {
      gdbus call --session --dest org.gnome.Shell --object-path /org/vek/Probe \
        --method org.vek.Probe.Ready >/dev/null 2>&1
    }
    ;;
  kwin)
    # The installed binary carries a file capability (CAP_SYS_RESOURCE) that a container
    # may not grant, and then exec fails: a plain copy has none.
    cp "$(command -v kwin_wayland)" /tmp/kwin_wayland
    export KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM=wayland
    width=${sizes[0]%x*} height=${sizes[0]#*x}
    /tmp/kwin_wayland --virtual --xwayland --width "$width" --height "$height" \
      --output-count "${#sizes[@]}" >"$log" 2>&1 &
    ready() {
      dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
    }
    ;;
esac
compositor=$!

# The compositor ends with a signal's status, which is not the command's.
stop() { kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null || true; }
trap stop EXIT
for _ in $(seq 300); do
  kill -0 "$compositor" 2>/dev/null || skip "$VEK_DESKTOP did not start: $(tail -5 "$log")"
  ready && break
  sleep 0.1
done
ready || skip "$VEK_DESKTOP did not come up within 30 s: $(tail -5 "$log")"

# Xwayland: the display that answers, with the compositor's cookie if it made one.
export WAYLAND_DISPLAY=wayland-0
for _ in $(seq 300); do
  for socket in /tmp/.X11-unix/X*; do
    [ -e "$socket" ] || continue
    for cookie in "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* "$XDG_RUNTIME_DIR"/xauth_* ""; do
      [ -z "$cookie" ] || [ -e "$cookie" ] || continue
      if DISPLAY=:${socket##*/X} XAUTHORITY=$cookie xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=:${socket##*/X} XAUTHORITY=$cookie
        break 3
      fi
    done
  done
  sleep 0.1
done
[ -n "${DISPLAY:-}" ] || skip "$VEK_DESKTOP started no Xwayland that answers: $(tail -5 "$log")"

status=0
"$@" || status=$?
exit "$status"
