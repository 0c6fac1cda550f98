#!/usr/bin/env bash
# Installs what is missing and builds only the simulated device (Release), beside the
# program in build/release/src. Without options it prints how to start it and connect
# sonark to it; with options it starts it with them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/deps.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONARK_TESTS=OFF -DSONARK_DEVSIM=ON >/dev/null
cmake --build "$build" --target sonark-devsim
devsim="$build/src/sonark-devsim"
if [ $# -gt 0 ]; then
  exec "$devsim" "$@"
fi
cat <<TEXT

The simulated device is $devsim
Start it in one terminal (effects work type, default link):

    $devsim --transport sync --channel 6 --link /tmp/sonark-dev

and sonark in another:

    SONARK_EXTRA_PORTS=/tmp/sonark-dev $here/scripts/run.sh --type eff

In the connection panel choose the port (/tmp/sonark-dev), keep "Default" and press Open.
Other work types and links: $devsim --help
TEXT
