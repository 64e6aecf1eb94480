#!/usr/bin/env bash
# Runs every command of trackscope2-cli over a folder of logs with two builds and compares
# standard output, standard error, exit status and written files byte for byte.
#   scripts/compare-outputs.sh OLD_BIN_DIR NEW_BIN_DIR LOG_DIR...
# Prints one line per log that differs and a total; exit 1 when anything differs.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 OLD_BIN_DIR NEW_BIN_DIR LOG_DIR..." >&2; exit 2; }
old="$(realpath "$1")" new="$(realpath "$2")"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export old new work

# One log through every command with one build, into $work/$2/$3.
runAll() {
  local bin="$1" log="$2" out="$3" n=0
  mkdir -p "$out"
  for c in "table" "decode" "info --verify" "errors" "verify" "verify --seed 7" "kml" \
    "kml --extrude --raw-gps"; do
    n=$((n + 1))
    read -r -a args <<<"$c"
    local o=()
    case "${args[0]}" in table | decode | kml) o=(-o "$out/file$n") ;; esac
    timeout 120 "$bin/trackscope2-cli" "${args[@]}" "$log" "${o[@]}" >"$out/out$n" 2>"$out/err$n"
    echo $? >"$out/status$n"
  done
  sed -i "s#$out/##g" "$out"/out* "$out"/err*
}
compareOne() {
  local log="$1" id
  id="$(printf '%s' "$log" | md5sum | cut -c1-12)"
  runAll "$old" "$log" "$work/$id/a"
  runAll "$new" "$log" "$work/$id/b"
  if diff -r -q "$work/$id/a" "$work/$id/b" >/dev/null; then
    rm -rf "${work:?}/$id"
  else
    echo "DIFFERS: $log: $(diff -r -q "$work/$id/a" "$work/$id/b" | sed "s#$work/$id/##g" | head -3 | tr '\n' ' ')"
  fi
}
export -f runAll compareOne

files=$(find "$@" -type f | wc -l)
find "$@" -type f -print0 | sort -z | xargs -0 -n1 -P"${JOBS:-2}" bash -c 'compareOne "$0"' |
  tee "$work/report"
differ=$(grep -c '^DIFFERS' "$work/report")
echo "$files logs, 8 commands each with both builds, $differ logs differ"
[ "$differ" -eq 0 ]
