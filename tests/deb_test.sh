#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and checks it: the installed tree as
# installed_programs.sh checks it, the man pages, the AppStream file, the Debian files and the
# control fields. scripts/package-deb.sh runs it on the package it has just made.
set -euo pipefail
deb="$1"
samples="$2"
version="$3"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "$deb: $*"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = trackscope2 ] || fail "not the trackscope2 package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
# dpkg-shlibdeps ran: the Qt libraries, and through Qt WebEngine's entry its browser process.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6core6 libqcustomplot2.1-qt6 libqt6webenginecore6-bin; do
  [[ "$depends" == *"$p "* ]] || fail "Depends lacks $p: $depends"
done

# Leaflet is Debian's own, so its security updates reach the map: the package depends on
# libjs-leaflet and links to its folder instead of shipping a copy.
grep -qE '(^|, )libjs-leaflet( |,|$)' <<<"$depends" || fail "Depends lacks libjs-leaflet: $depends"
! dpkg-deb -c "$deb" | grep -q 'leaflet\.js$' || fail "ships a copy of Leaflet"

dpkg-deb -x "$deb" "$root"
data=/usr/share/TrackScope2/TrackScope2
[ -L "$root$data/leaflet" ] &&
  [ "$(realpath -m "$data/$(readlink "$root$data/leaflet")")" = /usr/share/javascript/leaflet ] ||
  fail "the map's leaflet folder is no link to /usr/share/javascript/leaflet"
# The scratch root gets the dependency's folder, as an installed libjs-leaflet would be.
mkdir -p "$root/usr/share/javascript"
ln -s /usr/share/javascript/leaflet "$root/usr/share/javascript/leaflet"
"$(dirname "$0")/installed_programs.sh" "$root/usr" "$samples" "$version"

man="$root/usr/share/man/man1"
for page in trackscope2 trackscope2-cli; do
  [ -f "$man/$page.1.gz" ] || fail "no man page $page.1"
  grep -q "^\.TH .*\"$page $version\"" <(zcat "$man/$page.1.gz") || fail "$page.1 is not of $version"
done
# That the tool's page names every command and option is checked on its source, against the
# tool's table of commands (tests/cli).

metainfo="$root/usr/share/metainfo/org.trackscope2.trackscope2.metainfo.xml"
appstreamcli validate --no-net "$metainfo"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
[ "$newest" = "$version" ] || fail "the AppStream file's newest release is $newest, not $version"

doc="$root/usr/share/doc/trackscope2"
[ "$(head -1 "$doc/copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright is not machine-readable"
[[ "$(zcat "$doc/changelog.gz")" == "trackscope2 ($version) "* ]] || fail "changelog is not of $version"
echo "package OK"
