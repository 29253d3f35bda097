#!/usr/bin/env bash
# Compares the package codec with two LHA tools on the benchmark corpus: compressed sizes
# against jlha's -lh5- archives, decoding speed against lhasa extracting those archives.
#
#   tools/compare-lha-peers.sh            builds lha_bench in build/ (BUILD_DIR overrides)
#   RUNS=30 tools/compare-lha-peers.sh    timed lhasa runs per file (default 20)
#
# lhasa runs as a process per extraction, so its times include starting up; the table gives
# its throughput both as measured and with the time of extracting an empty member taken off.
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

# One line per file: name size method packed seconds
for f in "${files[@]}"; do
  jlha ao5 "$f.lzh" "$f" > /dev/null 2>&1
  # lhasa v: "[generic]  PACKED  SIZE  RATIO  METHOD  CRC  STAMP  NAME"
  read -r packed size method < <(lhasa v "$f.lzh" | awk -v f="$f" '$NF == f { print $2, $3, $5 }')
  cmp -s <(lhasa pq "$f.lzh") "$f" || { echo "lhasa does not reproduce $f" >&2; exit 1; }
  echo "$f $size $method $packed $(mean_seconds "lhasa pq $f.lzh")"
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
    raw = size / t / 1e6
    net = (t > startup) ? size / (t - startup) / 1e6 : 0
    lh5 = method == "-lh5-" && net > 0
    printf "%-11s %8d  %-5s  %8d  %8d  %6.1f%%  %6s  %6s  %8.1f  %6s  %7.1f\n", \
      f, size, method, packed, ours[f], 100 * ours[f] / packed, \
      lh5 ? sprintf("%.1f", raw) : "-", lh5 ? sprintf("%.1f", net) : "-", dec[f], \
      lh5 ? sprintf("%.1fx", dec[f] / net) : "-", enc[f]
    if (method == "-lh5-") { tj += packed; to += ours[f] }
    aj += packed; ao += ours[f]
  }
  BEGIN {
    print "                             jlha      ours    ours/   lhasa dec MB/s  ours dec  ours/   ours enc"
    print "file           bytes  method   packed    packed   jlha     raw     net      MB/s   lhasa    MB/s"
  }
  END {
    printf "total, -lh5- files            %8d  %8d  %6.1f%%\n", tj, to, 100 * to / tj
    printf "total, all files              %8d  %8d  %6.1f%%\n", aj, ao, 100 * ao / aj
    printf "lhasa start-up (empty member): %.2f ms; -lh0- means jlha stored the file\n", startup * 1e3
  }' ours.csv FS=' ' peers.txt
