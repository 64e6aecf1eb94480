#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests offscreen).
# --sanitize: the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (RelWithDebInfo, no benchmarks); any report fails the test that made it.
# --tsan: the tests of the libraries and the tool built with ThreadSanitizer in build-tsan/
# (the window's tests are left out: Qt itself is not built for it and would only add noise).
# --plain: the tests of the libraries built without the vector paths (-DTS_SIMD=OFF) in
# build-plain/, as a CPU other than x86-64 runs them.
# --clang: everything (the window too) built with clang++ in build-clang/, and the tests of the
# libraries and the tool run; the window's own tests are left to the gcc build.
# CI=1 turns compiler warnings into errors.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh"
[ "${1:-}" = --clang ] && "$here/scripts/deps.sh" clang
dir=build
tests=()
werror=(-DTS_WERROR=OFF)
[ -n "${CI:-}" ] && werror=(-DTS_WERROR=ON)
if [ "${1:-}" = --plain ]; then
  BUILD_DIR=build-plain "$here/scripts/build.sh" -DTS_SIMD=OFF -DTS_BUILD_GUI=OFF -DTS_BUILD_BENCH=OFF \
    -DTS_BUILD_PHOTOLOG=OFF "${werror[@]}"
  dir=build-plain
elif [ "${1:-}" = --clang ]; then
  dir=build-clang
  BUILD_DIR=$dir "$here/scripts/build.sh" -DCMAKE_CXX_COMPILER=clang++ "${werror[@]}"
  tests=(-E '^(test_forms|desktop_.*|install_and_desktop_entry|gui_.*)$')
elif [ "${1:-}" = --tsan ]; then
  dir=build-tsan
  BUILD_DIR=$dir BUILD_TYPE=RelWithDebInfo "$here/scripts/build.sh" -DTS_TSAN=ON -DTS_BUILD_GUI=OFF \
    -DTS_BUILD_BENCH=OFF "${werror[@]}"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
elif [ "${1:-}" = --sanitize ]; then
  dir=build-asan
  BUILD_DIR=$dir BUILD_TYPE=RelWithDebInfo "$here/scripts/build.sh" -DTS_SANITIZE=ON -DTS_BUILD_BENCH=OFF \
    "${werror[@]}"
  # Qt WebEngine's own page teardown frees a Chromium object through a base of another size
  # (~WebContentsAdapter); that check is left to Qt, every other report still fails a test.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$here/tests/sanitize/lsan.supp:print_suppressions=0"
  # The sanitizer prints the stack itself; Qt Test's debugger trace would only slow a failure.
  export QTEST_DISABLE_STACK_DUMP=1
else
  "$here/scripts/build.sh" "${werror[@]}"
fi
export QT_QPA_PLATFORM=offscreen
cd "$here/$dir"
ctest --output-on-failure -j"${JOBS:-2}" --timeout 600 "${tests[@]}"
