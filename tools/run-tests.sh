#!/usr/bin/env bash
# Builds the kit and runs every test: the full build with warnings as errors, the parsers again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short libFuzzer run of every
# reader on its seed corpus. Installs what it needs first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/install-deps.sh

jobs=$(nproc)
step() { printf '\n=== %s\n' "$*"; }

step "build"
cmake -S . -B build -G Ninja -DVRW_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
step "web player"
bash tools/web/build-web.sh
step "tests"
ctest --test-dir build --output-on-failure -j "$jobs"

step "parsers under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRW_SANITIZE=ON \
  -DVRW_WITH_PLATFORM=OFF -DVRW_BUILD_BENCH=OFF -DVRW_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L parser --output-on-failure -j "$jobs"

step "fuzz targets on their seed corpora"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVRW_FUZZ=ON -DVRW_WITH_PLATFORM=OFF \
  -DVRW_BUILD_TESTS=OFF -DVRW_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "$jobs"
