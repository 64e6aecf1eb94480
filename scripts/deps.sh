#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the GUI need, when missing.
# "scripts/deps.sh fuzz" adds clang and its sanitizer and libFuzzer runtimes (scripts/fuzz.sh),
# "clang" clang alone (./test.sh --clang),
# "windows" what scripts/build-windows.sh needs, "package" the tools that make and check the
# Debian package (scripts/package-deb.sh).
# Real package names only: a virtual one (libqt6svg6-dev is qt6-svg-dev) never reads as installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-webengine-dev libqcustomplot-dev
  qt6-svg-dev qt6-webchannel-dev
  libpugixml-dev libjs-leaflet libexiv2-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxml2-utils desktop-file-utils gpsbabel libimage-exiftool-perl
  openbox xdotool wmctrl x11-utils imagemagick poppler-utils fonts-dejavu-core
)
[ "${1:-}" = fuzz ] && PACKAGES+=(clang libclang-rt-14-dev)
[ "${1:-}" = clang ] && PACKAGES+=(clang)
# The MinGW-w64 cross compiler, GoogleTest's source and Wine.
[ "${1:-}" = windows ] && PACKAGES+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine64)
[ "${1:-}" = package ] && PACKAGES+=(help2man dpkg-dev file lintian appstream)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
