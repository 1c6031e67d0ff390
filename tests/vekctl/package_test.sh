#!/bin/bash
# package_test.sh DEB: the Debian package as a user gets it. Its contents and control
# fields (dpkg-deb -c, -I), and the programs unpacked with dpkg -x into a folder, run from
# there: vek-reg writes a hive, vekctl tells its version and finds the sound module of the
# unpacked tree.
set -u
deb=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}') || { echo "FAIL: dpkg-deb -c"; exit 1; }
# What the package holds: the programs, the modules in vek's own folder, the autostart
# entry, the gzipped manual pages and the copyright file; nothing in /usr/local.
for path in ./usr/bin/vek ./usr/bin/vek-reg ./usr/bin/vekctl \
            ./usr/lib/vek/vek-x11.so ./usr/lib/vek/vek-sdl.so \
            ./etc/xdg/autostart/vek.desktop \
            ./usr/share/man/man1/vek.1.gz ./usr/share/man/man1/vek-reg.1.gz \
            ./usr/share/man/man1/vekctl.1.gz ./usr/share/doc/vek/copyright; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
grep -q '^\./usr/local' <<<"$contents" && fail "the package puts files in /usr/local"

# The control fields: the dependencies as dpkg-shlibdeps found them, and the autostart
# entry kept as a configuration file.
info=$(dpkg-deb -I "$deb")
for field in 'Package: vek' 'Architecture: amd64' 'Section: x11'; do
  grep -qF " $field" <<<"$info" || fail "no control field '$field'"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libx11-6 libxext6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
dpkg-deb -e "$deb" "$work/control"
grep -qxF /etc/xdg/autostart/vek.desktop "$work/control/conffiles" || fail "the autostart entry is no conffile"

# Unpacked into a folder and run from there.
dpkg -x "$deb" "$work/root" || { echo "FAIL: dpkg -x"; exit 1; }
grep -qxF Exec=/usr/bin/vek "$work/root/etc/xdg/autostart/vek.desktop" || fail "the autostart entry does not start /usr/bin/vek"
export VEK_REGISTRY=$work/registry.sqlite3 HOME=$work SDL_AUDIODRIVER=dummy
unset DISPLAY
out=$("$work/root/usr/bin/vek-reg" add 'HKCU\Software\Torvelin\Quillory' /v State /t REG_DWORD /d 1 /f)
[ "$out" = "The operation completed successfully." ] || fail "unpacked vek-reg add said: $out"
out=$("$work/root/usr/bin/vekctl" --version)
[ "$out" = "vekctl (vek) $(dpkg-deb -f "$deb" Version)" ] || fail "unpacked vekctl --version said: $out"
out=$("$work/root/usr/bin/vekctl" status)
grep -q 'sound      a sound device opens' <<<"$out" || fail "unpacked vekctl did not find its sound module: $out"
grep -q 'State is 1: on' <<<"$out" || fail "unpacked vekctl did not read the hive: $out"

[ "$failures" -eq 0 ] && echo "package checked: $deb"
exit $((failures > 0))
