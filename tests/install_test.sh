#!/usr/bin/env bash
# Installs into a temporary prefix and checks the installed tree (installed_programs.sh).
set -euo pipefail
build="$1"
samples="$2"
version="$3"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$(dirname "$0")/installed_programs.sh" "$prefix" "$samples" "$version"
echo "install OK"
