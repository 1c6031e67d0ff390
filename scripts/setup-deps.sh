#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the demo and the benchmarks need,
# when they are missing, and makes the one-file SQLite that vek is built with
# (sqlite-amalgamation.sh). Runs as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsqlite3-dev tcl xz-utils libsdl2-dev libx11-dev libxext-dev libxtst-dev
  libgtest-dev googletest
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils x11-apps imagemagick
  faketime valgrind hyperfine sox ffmpeg python3
  strace mandoc lintian dpkg-dev file time
  pulseaudio pulseaudio-utils libasound2-plugins dbus pipewire pipewire-bin wireplumber pipewire-pulse
  libxrandr-dev libxinerama-dev x11-xserver-utils openbox xfwm4 mutter
  # the window-manager table of the end-to-end tests
  fluxbox i3-wm bspwm fvwm awesome herbstluftwm
  # a Wayland session in the end-to-end tests: weston with its Xwayland
  weston
  # the desktop tests: GNOME Shell and KWin sessions, and what the tests talk to them with
  gnome-shell kwin-wayland kwin-style-breeze xwayland dbus-user-session libdbus-1-dev
  libglib2.0-bin dconf-service dconf-gsettings-backend python3-gi gir1.2-glib-2.0
  gir1.2-gdkpixbuf-2.0
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
"${sudo[@]}" bash "$(dirname "$0")/sqlite-amalgamation.sh"
