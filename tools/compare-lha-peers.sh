#!/usr/bin/env bash
# Compares the package codec with two LHA tools on the benchmark corpus: encoding speed and
# size of both efforts against jlha's -lh5- archives, decoding speed against lhasa extracting
# those archives.
#
#   tools/compare-lha-peers.sh            builds lha_bench in build/ (BUILD_DIR overrides)
#   RUNS=10 tools/compare-lha-peers.sh    timed runs of each peer per file (default 5)
#   OLD_BENCH=/path/lha_bench tools/compare-lha-peers.sh
#                                         adds the encoder of an older lha_bench as "old"
#
# The peers run as a process per file, so their times include starting up (for jlha, a Java
# virtual machine). To keep that small against the work, each file is repeated until the copies
# make at least 8 MB (the copies lie further apart than the 8 KiB window, so they compress like
# the file itself), and the time of the same command on an empty file is taken off. The peers'
# speeds are given by wall-clock time and by processor time (user and system, all threads:
# Java compiles and collects on threads of its own); ours are lha_bench's processor times of
# its one thread. On a busy machine the wall-clock figures flatter us; compare processor times.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-5}
old=${OLD_BENCH:-}
files=(text.txt world.xml image.bmp binary.exe random.bin texture.tga world20k.xml)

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
if [ -n "$old" ]; then
  echo "Running the old lha_bench ..." >&2
  "$old" --benchmark_filter='LhaEncode' --benchmark_format=csv 2> /dev/null |
    sed 's/^"LhaEncode[A-Za-z]*\//"LhaEncodeOld\//' > "$work/old.csv"
else
  : > "$work/old.csv"
fi

# Mean wall-clock seconds of one command and its mean processor seconds (user plus system),
# by hyperfine when present, else by timed runs (wall clock only, given for both).
mean_seconds() {
  if command -v hyperfine > /dev/null; then
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/h.json" "$1" > /dev/null 2>&1
    local field
    for field in mean user system; do
      sed -n "s/^ *\"$field\": *\\([0-9.eE+-]*\\),*\$/\\1/p" "$work/h.json" | head -n 1
    done | awk '{ v[NR] = $1 } END { printf "%s %.6f\n", v[1], v[2] + v[3] }'
  else
    local start end
    sh -c "$1" > /dev/null
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do sh -c "$1" > /dev/null; done
    end=$(date +%s%N)
    awk -v t=$((end - start)) -v n="$runs" 'BEGIN { printf "%.6f %.6f\n", t / n / 1e9, t / n / 1e9 }'
  fi
}

echo "Timing jlha and lhasa ..." >&2
cd "$work"
: > empty.dat
jlha ao5 empty.lzh empty.dat > /dev/null 2>&1
read -r lhasa_startup _ < <(mean_seconds "lhasa pq empty.lzh")
read -r jlha_startup jlha_startup_cpu < <(mean_seconds "sh -c 'rm -f t.lzh; jlha aqo5 t.lzh empty.dat'")

# lhasa v: "[generic]  PACKED  SIZE  RATIO  METHOD  CRC  STAMP  NAME"
member() { lhasa v "$1" | awk -v f="$2" '$NF == f { print $2, $3, $5 }'; }

# One line per file: name size method packed copies jlha-seconds jlha-cpu-seconds lhasa-seconds
for f in "${files[@]}"; do
  jlha ao5 "$f.lzh" "$f" > /dev/null 2>&1
  read -r packed size method < <(member "$f.lzh" "$f")
  copies=$(((8000000 + size - 1) / size))
  for _ in $(seq "$copies"); do cat "$f"; done > "$f.xn"
  jlha ao5 "$f.xn.lzh" "$f.xn" > /dev/null 2>&1
  cmp -s <(lhasa pq "$f.xn.lzh") "$f.xn" || { echo "lhasa does not reproduce $f" >&2; exit 1; }
  # jlha adds to an existing archive, so each run writes a new one.
  read -r jlha_time jlha_cpu < <(mean_seconds "sh -c 'rm -f t.lzh; jlha aqo5 t.lzh $f.xn'")
  read -r lhasa_time _ < <(mean_seconds "lhasa pq $f.xn.lzh")
  echo "$f $size $method $packed $copies $jlha_time $jlha_cpu $lhasa_time"
done > peers.txt

cat ours.csv old.csv > all.csv
awk -F, -v lstart="$lhasa_startup" -v jstart="$jlha_startup" -v jcstart="$jlha_startup_cpu" '
  FNR == NR {
    gsub(/"/, "")
    split($1, id, "/")
    mbs = $6 / 1e6
    if (id[1] == "LhaDecode") { dec[id[2]] = mbs }
    if (id[1] == "LhaEncodeFast") { fast[id[2]] = mbs; fastSize[id[2]] = $12 }
    if (id[1] == "LhaEncodeBest") { best[id[2]] = mbs; bestSize[id[2]] = $12 }
    if (id[1] == "LhaEncodeOld") { old[id[2]] = mbs; oldSize[id[2]] = $12 }
    next
  }
  {
    f = $1; size = $2; method = $3; packed = $4; n = $5; tj = $6; tjc = $7; tl = $8
    jlha = (tj > jstart) ? n * size / (tj - jstart) / 1e6 : 0
    jcpu[f] = (tjc > jcstart) ? n * size / (tjc - jcstart) / 1e6 : 0
    lhasa = (tl > lstart) ? n * size / (tl - lstart) / 1e6 : 0
    name[++files] = f; bytes[f] = size; meth[f] = method; jsize[f] = packed
    jmbs[f] = jlha; lmbs[f] = lhasa
  }
  END {
    print "Encoding: MB/s and packed bytes (payload without the 4-byte length prefix)"
    printf "%-13s %9s %7s %7s %9s %6s", "file", "bytes", "jlha", "jlha", "jlha", "method"
    if (length(old)) printf " %7s %9s", "old", "old"
    printf " %7s %9s %7s %9s %7s %7s %7s %7s\n", "fast", "fast", "best", "best",
      "fast/j", "fast/j", "best/j", "best/j"
    printf "%-13s %9s %7s %7s %9s %6s", "", "", "MB/s", "cpu", "bytes", ""
    if (length(old)) printf " %7s %9s", "MB/s", "bytes"
    printf " %7s %9s %7s %9s %7s %7s %7s %7s\n", "MB/s", "bytes", "MB/s", "bytes",
      "speed", "size", "speed", "size"
    for (k = 1; k <= files; ++k) {
      f = name[k]
      printf "%-13s %9d %7.1f %7.1f %9d %6s", f, bytes[f], jmbs[f], jcpu[f], jsize[f], meth[f]
      if (length(old)) printf " %7.1f %9d", old[f], oldSize[f]
      printf " %7.1f %9d %7.1f %9d %6.1fx %6.3f %6.1fx %6.3f\n", fast[f], fastSize[f],
        best[f], bestSize[f], fast[f] / jcpu[f], fastSize[f] / jsize[f],
        best[f] / jcpu[f], bestSize[f] / jsize[f]
      tj += jsize[f]; tf += fastSize[f]; tb += bestSize[f]; to += oldSize[f]
    }
    printf "%-13s %9s %7s %7s %9d %6s", "total", "", "", "", tj, ""
    if (length(old)) printf " %7s %9d", "", to
    printf " %7s %9d %7s %9d %7s %6.3f %7s %6.3f\n", "", tf, "", tb, "", tf / tj, "", tb / tj
    print ""
    print "Decoding: MB/s (ours decodes the best stream)"
    printf "%-13s %7s %7s %7s\n", "file", "lhasa", "ours", "ours/l"
    for (k = 1; k <= files; ++k) {
      f = name[k]
      if (meth[f] != "-lh5-" || lmbs[f] <= 0) { printf "%-13s %7s %7.1f %7s\n", f, "-", dec[f], "-"; continue }
      printf "%-13s %7.1f %7.1f %6.1fx\n", f, lmbs[f], dec[f], dec[f] / lmbs[f]
    }
    print ""
    printf "jlha and lhasa: the file repeated to at least 8 MB, less the start-up on an empty file (jlha %.0f ms, %.0f ms cpu; lhasa %.1f ms)\n", jstart * 1e3, jcstart * 1e3, lstart * 1e3
    print "fast/j, best/j speed: against jlha cpu (processor time against processor time)"
    print "-lh0-: jlha stored the file, as it does when -lh5- would not make it smaller"
  }' all.csv FS=' ' peers.txt
