#!/usr/bin/env bash
# Checks an installed tree, as cmake --install or the Debian package lays it out under PREFIX:
# the files are there, and the installed programs find their own data files and modules, not
# the build's. HOME points into PREFIX, and the data folders elsewhere are left out.
set -euo pipefail
prefix="$1"
samples="$2"
version="$3"
log="$samples/demo-flight.gpx"
for f in bin/trackscope2 bin/trackscope2-cli share/applications/trackscope2.desktop \
         share/icons/hicolor/scalable/apps/trackscope2.svg \
         share/icons/hicolor/48x48/apps/trackscope2.png \
         share/metainfo/org.trackscope2.trackscope2.metainfo.xml \
         share/man/man1/trackscope2-cli.1.gz \
         share/TrackScope2/TrackScope2/CHARTS.INI share/TrackScope2/TrackScope2/errorcodes.txt \
         share/TrackScope2/TrackScope2/trackmap.html share/TrackScope2/TrackScope2/README.md \
         share/TrackScope2/TrackScope2/leaflet/leaflet.js; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/trackscope2.desktop"

installed() { HOME="$prefix" XDG_DATA_HOME= XDG_DATA_DIRS=/nonexistent "$@"; }
cli="$prefix/bin/trackscope2-cli"
cliVersion=$("$cli" --version)
[ "$cliVersion" = "trackscope2-cli $version" ] ||
  { echo "trackscope2-cli --version printed: $cliVersion"; exit 1; }
guiVersion=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/trackscope2" --version)
[ "$guiVersion" = "trackscope2 $version" ] ||
  { echo "trackscope2 --version printed: $guiVersion"; exit 1; }
# The installed tool reads the installed data files, not the build's.
value=$(installed "$cli" value ErrorCode 7)
[[ "$value" == "7: "?* ]] || { echo "installed errorcodes.txt not found"; exit 1; }
info=$(installed "$cli" info "$log")
[[ "$info" == *"errors found"* ]] || { echo "installed info printed no error count"; exit 1; }
charts=$(installed "$cli" charts "$log")
grep -q $'^chart\tname=Battery' <<<"$charts" || { echo "installed CHARTS.INI not found"; exit 1; }
# The photolog command comes from its installed module: a usage error of its own, exit 2.
status=0
installed "$cli" photolog "$log" 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "installed photolog module not loaded (exit $status)"; exit 1; }
# So does plot, which draws with the installed chart file and no display.
installed env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$cli" plot "$log" --chart Battery -o "$prefix/b.png" || { echo "installed plot module failed"; exit 1; }
[ -s "$prefix/b.png" ] || { echo "installed plot module wrote no image"; exit 1; }
