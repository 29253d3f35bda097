#!/usr/bin/env bash
# Builds the kit and shows what its package tool can do.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target vrw
./build/tools/vrw/vrw --help
