#!/usr/bin/env bash
# Builds TrackScope2 and opens LOG, or the demo flight when no LOG is given.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
log="${1:-$here/samples/demo-flight.gpx}"
exec "$here/build/bin/trackscope2" "$log"
