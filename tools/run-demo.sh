#!/usr/bin/env bash
# Builds the kit and the player, and generates the demo game and the starter package.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target vrw engine demo_content
echo
echo "Demo game:        build/demo/demo.vrw"
echo "Starter package:  build/demo/starter.vrw"
echo "Editor templates: build/editor/templates/"
echo "Play the demo:    (cd build/demo && ../player/engine demo.vrw)"
./build/tools/vrw/vrw list build/demo/demo.vrw xml
