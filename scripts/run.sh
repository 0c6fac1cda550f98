#!/usr/bin/env bash
# Installs what is missing, builds sonark (Release) and starts it with the given options.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONARK_TESTS=OFF >/dev/null
cmake --build "$build" --target sonark
exec "$build/src/sonark" "$@"
