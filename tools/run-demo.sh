#!/usr/bin/env bash
# Builds the kit and the editor, generates the demo game and the starter package, and plays
# the demo.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target vrw engine editor demo_content
echo
echo "Demo game:        build/demo/demo.vrw"
echo "Starter package:  build/demo/starter.vrw"
echo "Editor templates: build/editor/templates/"
echo "To edit the demo: cp build/demo/demo.vrw mygame.vrw && build/editor/editor mygame.vrw"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: to play, run on a desktop: (cd build/demo && ../player/engine demo.vrw)"
  exit 0
fi
cd build/demo
exec ../player/engine demo.vrw
