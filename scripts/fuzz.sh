#!/usr/bin/env bash
# Runs a libFuzzer harness of tests/fuzz for a while.
#
#   scripts/fuzz.sh [TARGET] [SECONDS]
#
#   scripts/fuzz.sh --build-only
#
# TARGET is a harness name (fuzz_TARGET.cpp; default: every harness in turn), SECONDS
# the time per harness (default 60); --build-only builds every harness and runs none
# (the test command does that when clang is present, so that the harnesses keep
# building). Builds the harnesses with clang in build/fuzz (-DSONARK_FUZZ=ON),
# installing clang and its libFuzzer runtime when missing. The inputs that grow
# coverage are kept in build/fuzz/work/TARGET; every input that makes the harness fail
# is written to tests/fuzz/corpus/TARGET/ for a person to commit with the fix. Exit
# status: 0 when no harness failed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target="${1:-all}"
seconds="${2:-60}"
build="${SONARK_FUZZ_BUILD:-$here/build/fuzz}"
jobs="${SONARK_FUZZ_JOBS:-6}"

bash "$here/scripts/deps.sh"
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "fuzz.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSONARK_FUZZ=ON -DSONARK_TESTS=OFF -DSONARK_BENCH=OFF "${launcher[@]}" >/dev/null
fi
if [ "$target" = --build-only ]; then
  cmake --build "$build" -j "$jobs" --target sonark_fuzz_harnesses
  exit 0
fi
if [ "$target" = all ]; then
  cmake --build "$build" -j "$jobs" --target sonark_fuzz_harnesses
  targets=()
  for f in "$here"/tests/fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n#fuzz_}")
  done
else
  [ -f "$here/tests/fuzz/fuzz_$target.cpp" ] || { echo "fuzz.sh: no harness fuzz_$target.cpp" >&2; exit 2; }
  cmake --build "$build" -j "$jobs" --target "fuzz_$target"
  targets=("$target")
fi

export QT_QPA_PLATFORM=offscreen
export ALSA_CONFIG_PATH="$here/tests/alsa/asound.conf"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
mkdir -p "$build/logs"
for t in "${targets[@]}"; do
  corpus="$here/tests/fuzz/corpus/$t"
  work="$build/work/$t"
  mkdir -p "$corpus" "$work"
  log="$build/logs/$t.log"
  leaks=1
  asan="$ASAN_OPTIONS"
  case "$t" in
    # Qt's JSON parser leaks on documents it refuses, and only full stacks (far too
    # slow here) let tests/lsan.supp see that; the corpus replay checks these for leaks.
    chip_config_json|graph_json|ui_settings) leaks=0; asan="${asan/detect_leaks=1/detect_leaks=0}" ;;
  esac
  echo "fuzz.sh: $t for ${seconds}s (log $log)"
  # A 64 KiB input that takes seconds is a finding too: -timeout catches it.
  if ! ASAN_OPTIONS="$asan" "$build/tests/fuzz/fuzz_$t" "$work" "$corpus" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -detect_leaks=$leaks -artifact_prefix="$corpus/" -print_final_stats=1 >"$log" 2>&1; then
    echo "fuzz.sh: $t FAILED; the input is in $corpus/ (see $log)"
    status=1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
done
exit $status
