#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (into build-fuzz/) and runs them all at
# once for SECONDS (default 60), seeded from the test fixtures. A crash, a hang, a leak or a
# load that differs from the whole parse stops with the input saved in build-fuzz/artifacts/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$here/scripts/deps.sh" fuzz
cd "$here"
targets=(fuzz_load fuzz_differential fuzz_value fuzz_checksum fuzz_csv fuzz_kml fuzz_summary)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTS_FUZZ=ON \
  -DTS_BUILD_GUI=OFF -DTS_BUILD_TESTS=OFF -DTS_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"${JOBS:-2}" --target "${targets[@]}"

# Seeds: the fixture logs as they are, cells as "NAME\nTEXT", tables with tabs for ";".
seeds=build-fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds/gpx" "$seeds/value" "$seeds/csv" "$seeds/kml"
cp tests/fixtures/*.gpx "$seeds/gpx/"
head -c 20000 samples/demo-flight.gpx >"$seeds/gpx/demo-cut.gpx"
for csv in tests/fixtures/*.csv; do
  tr ';' '\t' <"$csv" >"$seeds/csv/$(basename "$csv")"
  awk -F';' -v dir="$seeds/value" 'NR == 1 { for (i = 1; i <= NF; i++) name[i] = $i; next }
    NR <= 3 { for (i = 2; i <= NF; i++) if (name[i] != "") {
      f = dir "/" NR "-" i; printf "%s\n%s", name[i], $i > f; close(f) } }' "$csv"
done
printf 'f&l<1>.gpx\n2026-05-14T10:00:00Z\t48,1\t11,5\t1234,\x27+\x27\t90;84\t512,4\n' >"$seeds/kml/row"
for code in 0 1 7 21 $'0x10,0x04'; do printf 'ErrorCode\n%s' "$code" >"$seeds/value/code-${code//[^0-9]/}"; done

declare -A seedOf=([fuzz_load]=gpx [fuzz_differential]=gpx [fuzz_checksum]=gpx
  [fuzz_value]=value [fuzz_csv]=csv [fuzz_kml]=kml [fuzz_summary]=gpx)
mkdir -p build-fuzz/artifacts
# All targets run at once, so the wall time is SECONDS whatever their number; each gets its
# share of the cores.
run() {
  local t="$1" corpus="build-fuzz/corpus/$1"
  mkdir -p "$corpus"
  "build-fuzz/bin/$t" "$corpus" "$seeds/${seedOf[$t]}" -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=2560 -max_len=262144 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t-" >"build-fuzz/$t.log" 2>&1
}
declare -A pid
for t in "${targets[@]}"; do
  run "$t" &
  pid[$t]=$!
done
failed=0
for t in "${targets[@]}"; do
  status=0
  wait "${pid[$t]}" || status=$?
  echo "== $t (${seconds}s)"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -40 "build-fuzz/$t.log"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build-fuzz/$t.log" | sed 's/^/   /'
done
exit "$failed"
