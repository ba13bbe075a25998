#!/usr/bin/env bash
# cpack -G DEB from the build: the package's name, its dependencies (the libraries' packages
# from shlibdeps and the tools the languages run) and its file list. As root, and where no ruvex
# package is installed already, it is installed with apt-get, ruvex is run from the PATH, and it
# is purged again: no file of it may be left.
set -uo pipefail
. "$(dirname "$0")/common.sh"
build=$1
version=$2
id=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex package.XXXXXX")
installed=""
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=120 "$@"; }
cleanup() {
    [ -n "$installed" ] && apt purge ruvex >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
deb="$work/out/ruvex_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package)" = ruvex ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
# The tools, a package for each library the executable links, the fonts and the translations.
for dep in sed grep gawk libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 \
    libqt6printsupport6 libqscintilla2-qt6-15 libuchardet0 fonts-noto-cjk fonts-ipafont-mincho \
    qt6-translations-l10n parallel; do
    grep -Fqx "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done

expected="./usr/bin/ruvex
./usr/share/applications/$id.desktop
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/16x16/apps/$id.png
./usr/share/icons/hicolor/256x256/apps/$id.png
./usr/share/icons/hicolor/32x32/apps/$id.png
./usr/share/icons/hicolor/48x48/apps/$id.png
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/ruvex.1
./usr/share/metainfo/$id.metainfo.xml
./usr/share/ruvex/help/gawk.html
./usr/share/ruvex/help/grep.html
./usr/share/ruvex/help/index.html
./usr/share/ruvex/help/ruvex.png
./usr/share/ruvex/help/sed.html
./usr/share/ruvex/help/style.css"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
[ "$files" = "$(LC_ALL=C sort <<<"$expected")" ] || fail "package files:
$files"
echo "package ruvex: Depends: $depends"
echo "package contents: ok"

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the package is not installed"
    exit 0
fi
if dpkg-query -W -f='${Status}' ruvex 2>/dev/null | grep -q "ok installed"; then
    echo "a ruvex package is installed already: left as it is"
    exit 0
fi
installed=yes
apt install --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt-get install: $(cat "$work/apt.log")"
[ "$(command -v ruvex)" = /usr/bin/ruvex ] || fail "ruvex on the PATH: $(command -v ruvex)"
[ "$(ruvex --version)" = "ruvex $version" ] || fail "installed ruvex --version"
desktop-file-validate "/usr/share/applications/$id.desktop" || fail "the menu entry"
apt purge ruvex >"$work/apt.log" 2>&1 || fail "apt-get purge: $(cat "$work/apt.log")"
installed=""
dpkg-query -W -f='${Status}' ruvex 2>/dev/null | grep -q "installed" && fail "ruvex still installed"
while IFS= read -r path; do
    [ ! -e "${path#.}" ] || fail "left behind: ${path#.}"
done <<<"$files"
[ ! -e /usr/share/ruvex ] || fail "left behind: /usr/share/ruvex"
echo "apt-get install and purge: ok"
