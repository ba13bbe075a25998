#!/usr/bin/env bash
# Installs what is missing (Debian 12), then configures and builds Ruvex in ./build, warnings
# being errors. With --packages it only installs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev
          libqscintilla2-qt6-dev fonts-noto-cjk fonts-ipafont-mincho qt6-translations-l10n parallel rsync openssh-client openssh-server sed grep gawk xvfb xauth xdotool procps python3
          poppler-utils paps clang-14 libclang-rt-14-dev clang-format libuchardet-dev
          libdtl-dev libgit2-dev librsvg2-bin desktop-file-utils appstream man-db file dpkg-dev qt6-wayland
          weston at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--packages" ]; then
    exit 0
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVEX_WERROR=ON >/dev/null
cmake --build build
