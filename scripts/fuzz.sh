#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (into build-fuzz/) and runs them all at
# once for SECONDS (default 60), seeded from the test fixtures and the shipped chart files. A
# crash, a hang, a leak or a load that differs from the whole parse stops with the input saved
# in build-fuzz/artifacts/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$here/scripts/deps.sh" fuzz
cd "$here"
targets=(fuzz_load fuzz_differential fuzz_value fuzz_checksum fuzz_csv fuzz_kml
  fuzz_geotag fuzz_chartdefinition fuzz_summary)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTS_FUZZ=ON \
  -DTS_BUILD_GUI=OFF -DTS_BUILD_TESTS=OFF -DTS_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"${JOBS:-2}" --target "${targets[@]}"

# Seeds: the fixture logs as they are, cells as "NAME\nTEXT", tables with tabs for ";", the
# shipped chart files.
seeds=build-fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds/gpx" "$seeds/value" "$seeds/csv" "$seeds/kml" "$seeds/jpeg" "$seeds/ini"
cp tests/fixtures/*.gpx "$seeds/gpx/"
cp data/*.ini data/*.INI "$seeds/ini/"
head -c 20000 samples/demo-flight.gpx >"$seeds/gpx/demo-cut.gpx"
for csv in tests/fixtures/*.csv; do
  tr ';' '\t' <"$csv" >"$seeds/csv/$(basename "$csv")"
  awk -F';' -v dir="$seeds/value" 'NR == 1 { for (i = 1; i <= NF; i++) name[i] = $i; next }
    NR <= 3 { for (i = 2; i <= NF; i++) if (name[i] != "") {
      f = dir "/" NR "-" i; printf "%s\n%s", name[i], $i > f; close(f) } }' "$csv"
done
printf 'f&l<1>.gpx\n2026-05-14T10:00:00Z\t48,1\t11,5\t1234,\x27+\x27\t90;84\t512,4\n' >"$seeds/kml/row"
for code in 0 1 7 21 $'0x10,0x04'; do printf 'ErrorCode\n%s' "$code" >"$seeds/value/code-${code//[^0-9]/}"; done
# One-pixel JPEGs (the tests' own): bare, with an EXIF original time, and with the segments
# that readers walk differently before it.
jfif='\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00'
image='\xff\xdb\x00\x43\x00\x10\x0b\x0c\x0e\x0c\x0a\x10\x0e\x0d\x0e\x12\x11\x10\x13\x18\x28\x1a'\
'\x18\x16\x16\x18\x31\x23\x25\x1d\x28\x3a\x33\x3d\x3c\x39\x33\x38\x37\x40\x48\x5c\x4e\x40\x44'\
'\x57\x45\x37\x38\x50\x6d\x51\x57\x5f\x62\x67\x68\x67\x3e\x4d\x71\x79\x70\x64\x78\x5c\x65\x67'\
'\x63\xff\xc0\x00\x0b\x08\x00\x01\x00\x01\x01\x01\x11\x00\xff\xc4\x00\x14\x00\x01\x00\x00\x00'\
'\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\xff\xc4\x00\x14\x10\x01\x00\x00\x00\x00'\
'\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\x1f'\
'\xff\xd9'
exif='\xff\xe1\x00\x54\x45\x78\x69\x66\x00\x00\x49\x49\x2a\x00\x08\x00\x00\x00\x01\x00\x69\x87'\
'\x04\x00\x01\x00\x00\x00\x1a\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x90\x02\x00\x14\x00\x00'\
'\x00\x38\x00\x00\x00\x91\x92\x02\x00\x04\x00\x00\x00\x37\x00\x00\x00\x00\x00\x00\x00\x32\x30'\
'\x32\x34\x3a\x30\x33\x3a\x30\x31\x20\x30\x38\x3a\x30\x30\x3a\x30\x30\x00'
for seed in bare:: exif::"$exif" reserved::"\xff\x0a$exif" padding::"\x00\x00\xff\xff$exif" \
  short::"\xff\xe1\x00\x04Ex$exif" comments::"\xff\xfe\x00\x02\xff\xfe\x00\x02$exif"; do
  printf "$jfif${seed#*::}$image" >"$seeds/jpeg/${seed%%::*}.jpg"
done

declare -A seedOf=([fuzz_load]=gpx [fuzz_differential]=gpx [fuzz_checksum]=gpx
  [fuzz_value]=value [fuzz_csv]=csv [fuzz_kml]=kml [fuzz_geotag]=jpeg [fuzz_chartdefinition]=ini
  [fuzz_summary]=gpx)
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
