#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (and, with clang present, the fuzz harnesses), and runs
# every test headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
build="${SONARK_TEST_BUILD:-$here/build/test}"
jobs=$(nproc)
# Line tables are enough for the sanitizers' reports; full debug information makes each of
# the statically linked test programs some 150 MB.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSONARK_SANITIZE=ON \
  -DSONARK_TESTS=ON
cmake --build "$build" -j "$jobs"
# The libFuzzer harnesses, when clang and its fuzzer runtime are here: only built (in
# their own clang build folder), so that they cannot stop building unseen.
if command -v clang++ >/dev/null && dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q 'install ok installed'; then
  SONARK_FUZZ_JOBS="$jobs" bash "$here/scripts/fuzz.sh" --build-only
else
  echo "test.sh: no clang with libFuzzer; the fuzz harnesses are not built"
fi
export QT_QPA_PLATFORM=offscreen
export ALSA_CONFIG_PATH="$here/tests/alsa/asound.conf"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
