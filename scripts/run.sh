#!/usr/bin/env bash
# Sets up the machine, builds the server and runs it from build/ (data/default.ini
# and input/ sit beside the executable; main.log is written in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target qzlocalserver
cd build
exec ./qzlocalserver
