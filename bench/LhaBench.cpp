// Decoding and encoding speed of the package codec on the fixed corpus, with the compressed
// sizes as counters. "--write-corpus=DIR" writes the corpus files instead, for the comparison
// with other LHA tools (tools/compare-lha-peers.sh).
#include "bench/LhaCorpus.h"
#include "package/lha.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Bytes processed is iterations times the original size, so encode and decode throughput are both
// measured against the uncompressed input. For example, a 262,144-byte file whose packed vector
// holds 100,004 bytes reports packed 100,000 and ratio about 0.381.
void SetCounters(benchmark::State& state, const TCorpusFile& file,
                 const std::vector<uint8_t>& packed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Bytes.size()));
    state.counters["original"] = static_cast<double>(file.Bytes.size());
    // The payload without the 4-byte length prefix, comparable with an archive's packed size.
    state.counters["packed"] = static_cast<double>(packed.size() - 4);
    state.counters["ratio"] =
        static_cast<double>(packed.size() - 4) / static_cast<double>(file.Bytes.size());
}

// Compression runs once, before the timed loop, so only decompression is measured; DoNotOptimize
// keeps the result from being dropped as unused.
void Decode(benchmark::State& state, const TCorpusFile* file) {
    std::vector<uint8_t> packed = LhaCompress(file->Bytes.data(), file->Bytes.size());
    for (auto _ : state) {
        std::vector<uint8_t> out = LhaDecompress(packed.data(), packed.size());
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, *file, packed);
}

// The last iteration's output stays in packed, so the counters report the size this effort level
// actually produces.
void Encode(benchmark::State& state, const TCorpusFile* file, TLhaEffort effort) {
    std::vector<uint8_t> packed;
    for (auto _ : state) {
        packed = LhaCompress(file->Bytes.data(), file->Bytes.size(), effort);
        benchmark::DoNotOptimize(packed.data());
    }
    SetCounters(state, *file, packed);
}

} // namespace

// The corpus option is looked for anywhere among the arguments, before the benchmark library sees
// them, and its run writes files and times nothing.
int main(int argc, char** argv) {
    const char* option = "--write-corpus=";
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], option, std::strlen(option)) == 0) {
            WriteCorpus(argv[k] + std::strlen(option));
            return 0;
        }
    }
    // Static, so each &f handed to RegisterBenchmark still points at a live file when
    // RunSpecifiedBenchmarks runs the benchmarks after this loop.
    static const std::vector<TCorpusFile> corpus = MakeCorpus();
    for (const TCorpusFile& f : corpus) {
        // Initialize runs after registration, so the --write-corpus check above never reaches it;
        // an argument the library does not know ends the program with status 1 instead of running.
        benchmark::RegisterBenchmark(("LhaDecode/" + f.Name).c_str(), Decode, &f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LhaEncodeFast/" + f.Name).c_str(), Encode, &f,
                                     TLhaEffort::Fast)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LhaEncodeBest/" + f.Name).c_str(), Encode, &f,
                                     TLhaEffort::Best)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
