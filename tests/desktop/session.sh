#!/usr/bin/env bash
# session.sh: runs a command inside a headless desktop session of its own: GNOME Shell or
# KWin as a Wayland compositor on virtual monitors, with Xwayland, a private session bus, a
# private system bus and a runtime folder, all inside private mount, network and process
# namespaces, so that nothing the session makes (its X display number, its bus names, its
# sockets) touches the machine outside. The command runs with DISPLAY, XAUTHORITY,
# WAYLAND_DISPLAY and VEK_DESKTOP (gnome or kwin) set; its exit status is the script's.
#
#   session.sh gnome|kwin MONITORS COMMAND...     MONITORS: 1280x800 or 1280x800,1024x768
#
# Exits 77 (CTest's skip) with the reason on stderr when this machine cannot make the
# namespaces or run the compositor.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*" >&2; exit 77; }

desktop=$1 monitors=$2
shift 2

if [ "${VEK_SESSION_INSIDE:-}" != 1 ]; then
  case $desktop in
    gnome) command -v gnome-shell >/dev/null || skip "gnome-shell is not installed" ;;
    kwin) command -v kwin_wayland >/dev/null || skip "kwin_wayland is not installed" ;;
    *) echo "session.sh: unknown desktop '$desktop'" >&2; exit 2 ;;
  esac
  command -v Xwayland >/dev/null || skip "Xwayland is not installed"
  command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed"
  why=$(unshare -m -n -p --fork --kill-child --mount-proc true 2>&1) ||
    skip "cannot create mount, network and process namespaces here: $why"
  # The namespace's first process takes everything it started along when it ends, and the
  # namespace ends with this script (--kill-child), also when a test's time runs out.
  VEK_SESSION_INSIDE=1 exec unshare -m -n -p --fork --kill-child --mount-proc \
    "$0" "$desktop" "$monitors" "$@"
fi

# Inside: a /tmp of our own (with the X socket folder the compositors expect), a runtime
# folder and a home. A checkout or build folder under the machine's /tmp stays reachable:
# its top folder is bound back in from the /tmp that the new one covers.
exec 9< /tmp
mount -t tmpfs -o mode=1777 vek-session /tmp
for kept in "$here" "$PWD"; do
  case $kept in
    /tmp/?*)
      top=${kept#/tmp/}
      top=${top%%/*}
      [ -d "/tmp/$top" ] && continue
      mkdir "/tmp/$top"
      mount --no-canonicalize --bind "/proc/self/fd/9/$top" "/tmp/$top"
      ;;
  esac
done
exec 9<&-
mkdir -m 1777 /tmp/.X11-unix
# And a /dev/shm of our own: faketime names its semaphores after its pid, and in a process
# namespace of its own each session reuses the same few pids.
mount -t tmpfs -o mode=1777 vek-session /dev/shm
mkdir -m 700 /tmp/runtime /tmp/home /tmp/bus
export XDG_RUNTIME_DIR=/tmp/runtime HOME=/tmp/home TMPDIR=/tmp
export XDG_CONFIG_HOME=/tmp/home/.config XDG_DATA_HOME=/tmp/home/.local/share
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

# A system bus of our own that lets everyone do everything; nothing answers on it, so the
# compositor's calls to logind, accounts and the like fail at once instead of reaching the
# machine's own services. Mutter takes systemd's folder as a sign of a systemd session and
# would look for its session there: hide it.
cat > /tmp/bus/system.conf <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/tmp/bus/system</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file=/tmp/bus/system.conf --fork
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/tmp/bus/system
[ -d /run/systemd ] && mount -t tmpfs vek-session /run/systemd

export VEK_DESKTOP=$desktop VEK_MONITORS=$monitors
exec dbus-run-session -- bash "$here/compositor.sh" "$@"
