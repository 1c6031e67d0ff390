#!/usr/bin/env bash
# Makes the one-file SQLite that vek is built with, from Debian's source of the installed
# libsqlite3-dev (the same version as its sqlite3.h, with Debian's patches applied), in
# /var/cache/vek/sqlite3 (sqlite3.c and a VERSION that names the Debian version). Does
# nothing when that version is there already. Called by setup-deps.sh, as root.
#
# The source comes through apt with a source list of its own (the system's lists are left
# as they are), from the archive the system's deb lines name.
set -euo pipefail

out=/var/cache/vek/sqlite3
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
[ "$(cat "$out/VERSION" 2>/dev/null)" = "$version" ] && [ -s "$out/sqlite3.c" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The archive and suite of the system's own Debian lines.
archive=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
archive=${archive:-http://deb.debian.org/debian}
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mkdir -p "$work/apt/lists/partial" "$work/parts"
cat > "$work/parts/source.sources" <<EOF
Types: deb-src
URIs: $archive
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $archive-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
     -o "Dir::State::Lists=$work/apt/lists" -o APT::Sandbox::User=root)
apt-get "${apt[@]}" -qq update
(cd "$work" && apt-get "${apt[@]}" -qq source --download-only "sqlite3=$version" > /dev/null)
# apt has checked the files against the archive's signed index.
dpkg-source --no-check -x "$work"/sqlite3_*.dsc "$work/src" > /dev/null

mkdir "$work/build"
(cd "$work/build" && "$work/src/configure" --disable-tcl > /dev/null && make -s sqlite3.c > /dev/null)
mkdir -p "$out"
cp "$work/build/sqlite3.c" "$out/sqlite3.c"
echo "$version" > "$out/VERSION"
