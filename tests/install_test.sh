#!/usr/bin/env bash
# Installs into a temporary prefix and checks that the installed programs find their files
# and that the desktop entry is valid.
set -euo pipefail
build="$1"
samples="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/trackscope2 bin/trackscope2-cli share/applications/trackscope2.desktop \
         share/icons/hicolor/scalable/apps/trackscope2.svg \
         share/icons/hicolor/48x48/apps/trackscope2.png \
         share/TrackScope2/TrackScope2/CHARTS.INI share/TrackScope2/TrackScope2/errorcodes.txt \
         share/TrackScope2/TrackScope2/trackmap.html share/TrackScope2/TrackScope2/leaflet/leaflet.js; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/trackscope2.desktop"
# The installed tool reads the installed chart file, not the build's.
charts=$(HOME="$prefix" XDG_DATA_DIRS=/nonexistent "$prefix/bin/trackscope2-cli" charts "$samples/demo-flight.gpx")
echo "$charts" | grep -q $'^chart\tname=Battery' || { echo "installed CHARTS.INI not found"; exit 1; }
"$prefix/bin/trackscope2-cli" --version | grep -q '^trackscope2-cli '
# The photolog command comes from its installed module: a usage error of its own, exit 2.
status=0
"$prefix/bin/trackscope2-cli" photolog "$samples/demo-flight.gpx" 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "installed photolog module not loaded (exit $status)"; exit 1; }
# So does plot, which draws with the installed chart file and no display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$prefix" XDG_DATA_DIRS=/nonexistent \
  "$prefix/bin/trackscope2-cli" plot "$samples/demo-flight.gpx" --chart Battery -o "$prefix/b.png" ||
  { echo "installed plot module failed"; exit 1; }
[ -s "$prefix/b.png" ] || { echo "installed plot module wrote no image"; exit 1; }
echo "install OK"
