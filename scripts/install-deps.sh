#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the program need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev libgl-dev libxkbcommon-dev
    libpugixml-dev
    libobjc-12-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libplist-dev libplist-utils python3 time
    xvfb xauth fonts-dejavu-core
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
