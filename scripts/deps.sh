#!/usr/bin/env bash
# Installs the Debian packages sonark needs, skipping those already present.
# Works as root or through sudo.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config python3
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools
  libqt5serialport5-dev libqt5charts5-dev libqt5svg5-dev
  libqcustomplot-dev portaudio19-dev libsamplerate0-dev libeigen3-dev
  libxlsxwriter-dev libminizip-dev zlib1g-dev
  libbenchmark-dev libasound2 libasound2-dev
  qtmultimedia5-dev libqt5multimedia5-plugins
  sox ghostscript python3-scipy python3-numpy python3-openpyxl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps.sh: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
