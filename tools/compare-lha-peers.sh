#!/usr/bin/env bash
# Compares the package codec with two LHA tools on the benchmark corpus: compressed sizes
# against jlha's -lh5- archives, decoding speed against lhasa extracting those archives.
#
#   tools/compare-lha-peers.sh            builds lha_bench in build/ (BUILD_DIR overrides)
#   RUNS=30 tools/compare-lha-peers.sh    timed lhasa runs per file (default 20)
#
# lhasa runs as a process per extraction, so its times include starting up. To keep that
# small against the decoding, lhasa extracts each file repeated ten times over (the copies lie
# further apart than the 8 KiB window, so they compress like the file itself), and the time
# of extracting an empty member is taken off.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-20}
files=(text.txt world.xml image.bmp binary.exe random.bin)

for tool in jlha lhasa; do
  if ! command -v "$tool" > /dev/null; then
    echo "compare-lha-peers: $tool is not installed (tools/install-deps.sh installs it)" >&2
    exit 1
  fi
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DVRW_WITH_PLATFORM=OFF > /dev/null
fi
ninja -C "$build" -j2 lha_bench > /dev/null
bench="$build/bench/lha_bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-corpus="$work"

echo "Running lha_bench (ours) ..." >&2
"$bench" --benchmark_format=csv > "$work/ours.csv" 2> /dev/null

# Mean seconds of one command, by hyperfine when present, else by a loop of timed runs.
mean_seconds() {
  if command -v hyperfine > /dev/null; then
    hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/h.json" "$1" > /dev/null 2>&1
    sed -n 's/^ *"mean": *\([0-9.eE+-]*\),*$/\1/p' "$work/h.json" | head -n 1
  else
    local start end
    for _ in 1 2 3; do $1 > /dev/null; done
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do $1 > /dev/null; done
    end=$(date +%s%N)
    awk -v t=$((end - start)) -v n="$runs" 'BEGIN { printf "%.6f", t / n / 1e9 }'
  fi
}

echo "Archiving with jlha and timing lhasa ..." >&2
cd "$work"
: > empty.dat
jlha ao5 empty.lzh empty.dat > /dev/null 2>&1
startup=$(mean_seconds "lhasa pq empty.lzh")

# lhasa v: "[generic]  PACKED  SIZE  RATIO  METHOD  CRC  STAMP  NAME"
member() { lhasa v "$1" | awk -v f="$2" '$NF == f { print $2, $3, $5 }'; }

# One line per file: name size method packed seconds-for-ten-copies
for f in "${files[@]}"; do
  jlha ao5 "$f.lzh" "$f" > /dev/null 2>&1
  read -r packed size method < <(member "$f.lzh" "$f")
  for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$f"; done > "$f.x10"
  jlha ao5 "$f.x10.lzh" "$f.x10" > /dev/null 2>&1
  cmp -s <(lhasa pq "$f.x10.lzh") "$f.x10" || { echo "lhasa does not reproduce $f" >&2; exit 1; }
  echo "$f $size $method $packed $(mean_seconds "lhasa pq $f.x10.lzh")"
done > peers.txt

awk -F, -v startup="$startup" '
  FNR == NR {
    gsub(/"/, "")
    split($1, id, "/")
    if (id[1] == "LhaDecode") { dec[id[2]] = $6 / 1e6; ours[id[2]] = $12 }
    if (id[1] == "LhaEncode") enc[id[2]] = $6 / 1e6
    next
  }
  {
    f = $1; size = $2; method = $3; packed = $4; t = $5
    lhasa = (t > startup) ? 10 * size / (t - startup) / 1e6 : 0
    lh5 = method == "-lh5-" && lhasa > 0
    printf "%-11s %8d  %-5s  %8d  %8d  %6.1f%%  %8s  %8.1f  %6s  %7.1f\n", \
      f, size, method, packed, ours[f], 100 * ours[f] / packed, \
      lh5 ? sprintf("%.1f", lhasa) : "-", dec[f], lh5 ? sprintf("%.1fx", dec[f] / lhasa) : "-", \
      enc[f]
    if (method == "-lh5-") { tj += packed; to += ours[f] }
    aj += packed; ao += ours[f]
  }
  BEGIN {
    print "                             jlha      ours    ours/     lhasa  ours dec  ours/   ours enc"
    print "file           bytes  method   packed    packed   jlha   dec MB/s      MB/s   lhasa    MB/s"
  }
  END {
    printf "total, -lh5- files            %8d  %8d  %6.1f%%\n", tj, to, 100 * to / tj
    printf "total, all files              %8d  %8d  %6.1f%%\n", aj, ao, 100 * ao / aj
    printf "lhasa: ten copies of each file, less %.2f ms of start-up (an empty member)\n", startup * 1e3
    print "-lh0-: jlha stored the file, as it does when -lh5- would not make it smaller"
  }' ours.csv FS=' ' peers.txt
