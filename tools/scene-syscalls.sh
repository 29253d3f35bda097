#!/bin/bash
# System calls per frame of the whole player process (every thread), counted by strace over
# scene_bench: the difference between a run of 1 + FRAMES measured frames and a run of 1,
# divided by FRAMES. Usage: tools/scene-syscalls.sh SCENE_BENCH SCENE PACKAGE [FRAMES]
# (write PACKAGE first with: SCENE_BENCH --scene SCENE --write PACKAGE).
set -euo pipefail
bench=$1 scene=$2 package=$3 frames=${4:-100}
total() {
  strace -f -c -o /dev/stdout "$bench" --scene "$scene" --package "$package" --frames "$1" \
    2>/dev/null | awk '$NF == "total" { print $4 }'
}
one=$(total 1)
many=$(total $((1 + frames)))
echo "$scene: $(( (many - one) / frames )) system calls per frame ($frames frames)"
