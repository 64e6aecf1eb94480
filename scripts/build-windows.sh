#!/usr/bin/env bash
# Cross-builds trackscope2-cli.exe and the tests of the libraries (core, decode, export, charts)
# for 64-bit Windows with MinGW-w64 into build-windows/, runs those tests under Wine, and
# compares the .exe's outputs on the demo flight and the test logs with the Linux build's
# (build/, built first when missing), byte for byte.
# CI=1 turns compiler warnings into errors.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
./scripts/deps.sh windows
dir=build-windows
werror=-DTS_WERROR=OFF
[ -n "${CI:-}" ] && werror=-DTS_WERROR=ON
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTS_BUILD_GUI=OFF -DTS_BUILD_PHOTOLOG=OFF -DTS_BUILD_BENCH=OFF \
  -DTS_BUNDLED_PUGIXML=ON -DTS_GTEST_SOURCE=/usr/src/googletest "$werror" >/dev/null
tests=(test_core test_decode test_export test_charts)
cmake --build "$dir" -j"${JOBS:-2}" --target trackscope2-cli "${tests[@]}"

# The .exe stands alone: it imports only what every Windows has.
deps=$(x86_64-w64-mingw32-objdump -p "$dir/bin/trackscope2-cli.exe" | sed -n 's/^\tDLL Name: //p' |
  tr 'A-Z' 'a-z' | sort -u)
for dll in $deps; do
  case "$dll" in kernel32.dll | msvcrt.dll | shell32.dll | user32.dll | advapi32.dll | api-ms-win-*) ;;
  *) echo "trackscope2-cli.exe needs $dll beside it"; exit 1 ;;
  esac
done

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX="$here/$dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot --init >/dev/null 2>&1 || true
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
"$wineserver" -p 60 2>/dev/null || true # one server for every run below, not one each
trap '"$wineserver" -k 2>/dev/null || true' EXIT

failed=0
for t in "${tests[@]}"; do
  if "$wine" "$dir/bin/$t.exe" --gtest_brief=1 >"$dir/$t.log" 2>&1; then
    echo "$t.exe under Wine: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$dir/$t.log" | head -1), passed"
  else
    echo "$t.exe under Wine FAILED:"
    tail -40 "$dir/$t.log"
    failed=1
  fi
done
[ "$failed" = 0 ]

[ -x build/bin/trackscope2-cli ] || ./scripts/build.sh
NEW_RUNNER="$wine" NEW_SUFFIX=.exe NEW_ROOT=Z: \
  ./scripts/compare-outputs.sh build/bin "$dir/bin" samples/demo-flight.gpx tests/fixtures
