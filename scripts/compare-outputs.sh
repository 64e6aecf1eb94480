#!/usr/bin/env bash
# Runs every command of trackscope2-cli over logs with two builds and compares standard output,
# standard error, exit status and written files byte for byte.
#   scripts/compare-outputs.sh OLD_BIN_DIR NEW_BIN_DIR LOG_DIR_OR_FILE...
# The new build may be one for another system: NEW_RUNNER starts its tool (e.g. wine64),
# NEW_SUFFIX ends its name (.exe), and NEW_ROOT goes before every absolute path it is given
# (Z:, where Wine sees /) and is taken out of what it prints.
# Prints one line per log that differs and a total; exit 1 when anything differs.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 OLD_BIN_DIR NEW_BIN_DIR LOG_DIR_OR_FILE..." >&2; exit 2; }
old="$(realpath "$1")" new="$(realpath "$2")"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export old new work NEW_RUNNER="${NEW_RUNNER:-}" NEW_SUFFIX="${NEW_SUFFIX:-}" NEW_ROOT="${NEW_ROOT:-}"
commands=("table" "decode" "info --verify" "errors" "verify" "verify --seed 7" "kml"
  "kml --extrude --raw-gps" "charts")
export COMMANDS="$(printf '%s\n' "${commands[@]}")"

# One log through every command with one build, into $3: $1 the tool's command line as words,
# $4 what goes before absolute paths.
runAll() {
  local tool="$1" log="$2" out="$3" root="$4" n=0 c
  read -r -a run <<<"$tool"
  mkdir -p "$out"
  while IFS= read -r c; do
    n=$((n + 1))
    read -r -a args <<<"$c"
    local o=()
    case "${args[0]}" in table | decode | kml) o=(-o "$root$out/file$n") ;; esac
    timeout 120 "${run[@]}" "${args[@]}" "$root$log" "${o[@]}" >"$out/out$n" 2>"$out/err$n"
    echo $? >"$out/status$n"
  done <<<"$COMMANDS"
  sed -i "s#$root$out/##g; s#$root/#/#g" "$out"/out* "$out"/err*
}
compareOne() {
  local log="$1" id
  id="$(printf '%s' "$log" | md5sum | cut -c1-12)"
  runAll "$old/trackscope2-cli" "$log" "$work/$id/a" ""
  runAll "$NEW_RUNNER $new/trackscope2-cli$NEW_SUFFIX" "$log" "$work/$id/b" "$NEW_ROOT"
  if diff -r -q "$work/$id/a" "$work/$id/b" >/dev/null; then
    rm -rf "${work:?}/$id"
  else
    echo "DIFFERS: $log: $(diff -r -q "$work/$id/a" "$work/$id/b" | sed "s#$work/$id/##g" | head -3 | tr '\n' ' ')"
  fi
}
export -f runAll compareOne

logs=()
for l in "$@"; do logs+=("$(realpath "$l")"); done
files=$(find "${logs[@]}" -type f | wc -l)
find "${logs[@]}" -type f -print0 | sort -z |
  xargs -0 -n1 -P"${JOBS:-2}" bash -c 'compareOne "$0"' | tee "$work/report"
differ=$(grep -c '^DIFFERS' "$work/report")
echo "$files logs, ${#commands[@]} commands each with both builds, $differ logs differ"
[ "$differ" -eq 0 ]
