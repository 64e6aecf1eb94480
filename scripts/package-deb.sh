#!/usr/bin/env bash
# Makes the Debian package build-deb/trackscope2_<version>_<arch>.deb with cpack and checks it
# (tests/deb_test.sh, lintian); any error fails the script.
# It packages an existing Release build rather than compiling again: DIR (the argument, or
# BUILD_DIR) when given, else build/ when that is one, else a build of its own in
# build-deb/build without tests and benchmarks. A DIR that does not exist yet is built the
# same way.
set -euo pipefail
dir="${1:-${BUILD_DIR:-}}"
[ -n "$dir" ] && dir="$(realpath -m "$dir")"
cd "$(dirname "$0")/.."
./scripts/deps.sh package
out=build-deb
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
releaseBuild() {
  [ -f "$1/CMakeCache.txt" ] && [ "$(cached "$1" CMAKE_BUILD_TYPE)" = Release ] &&
    [ "$(cached "$1" TS_BUILD_GUI)" = ON ] && [ "$(cached "$1" TS_SANITIZE)" = OFF ] &&
    [ "$(cached "$1" TS_TSAN)" = OFF ] && [ "$(cached "$1" TS_FUZZ)" = OFF ]
}
fresh=(-DTS_BUILD_TESTS=OFF -DTS_BUILD_BENCH=OFF)
[ -n "${CI:-}" ] && fresh+=(-DTS_WERROR=ON)
options=()
if [ -n "$dir" ] && [ -f "$dir/CMakeCache.txt" ]; then
  releaseBuild "$dir" || { echo "$dir is not a Release build with the GUI and no sanitizer"; exit 1; }
elif [ -n "$dir" ]; then
  options=("${fresh[@]}")
elif releaseBuild build; then
  dir=build
else
  dir="$out/build"
  releaseBuild "$dir" || options=("${fresh[@]}")
fi
# Configuring again finds help2man if it came only now; with the programs up to date, only
# the man pages are made.
BUILD_DIR="$dir" BUILD_TYPE=Release ./scripts/build.sh "${options[@]}"

version=$(cached "$dir" CMAKE_PROJECT_VERSION)
mkdir -p "$out"
deb="$out/trackscope2_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
cpack --config "$dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
tests/deb_test.sh "$deb" samples "$version"
lintian --fail-on error "$deb"
echo "$deb"
