// Package writes at scale: replacing the entry that is last in a large package (what the
// editor does on every save of the same document), and the peak memory of "vrw pack".
// VRW_BENCH_PACKAGE_MB sets the package size (default 200); a small value runs quickly.
#include "common/Stream.h"
#include "package/DataFile.h"
#include "tools/vrw/Vrw.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int64_t FillerEntryBytes = 4 << 20;

int64_t PackageBytes() {
    const char* mb = std::getenv("VRW_BENCH_PACKAGE_MB");
    return int64_t(mb ? std::max(1, std::atoi(mb)) : 200) << 20;
}

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

struct TScratch {
    fs::path Dir;
    TScratch() {
        std::string pattern = (fs::temp_directory_path() / "vrwbench-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
    }
    ~TScratch() {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
};

// A package of incompressible filler records (stored as they are: only the last entry is ever
// read) followed by one small document.
void BuildLargePackage(const std::string& path, int64_t total) {
    TFileStream out(path, TFileMode::Create);
    const std::vector<uint8_t> filler = RandomBytes(FillerEntryBytes, 1);
    for (int i = 0; int64_t(i) * FillerEntryBytes < total; ++i)
        WriteEntryRecord(out, "textures", "filler" + std::to_string(i) + ".bmp",
                         static_cast<int32_t>(filler.size()), filler.data());
}

void ReplaceLastEntry(benchmark::State& state) {
    TScratch scratch;
    const std::string path = (scratch.Dir / "big.vrw").string();
    BuildLargePackage(path, PackageBytes());
    TDataFile package(path);
    std::string text(1024, 'x');
    TMemoryStream first(text);
    package.WriteEntry("worlds", "world1.xml", first);
    int version = 0;
    for (auto _ : state) {
        text[0] = static_cast<char>('a' + version++ % 26);
        TMemoryStream content(text);
        package.WriteEntry("worlds", "world1.xml", content);
    }
    state.counters["package_MB"] = double(fs::file_size(path)) / (1 << 20);
}

// Runs "vrw pack" in a child, so that its peak resident memory is its own.
long PackPeakKilobytes(const fs::path& dir, const fs::path& package) {
    pid_t child = fork();
    if (child == 0) {
        std::ostringstream out, err;
        std::istringstream in;
        _exit(RunVrw({"pack", dir.string(), package.string()}, in, out, err));
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

void PackPeakMemory(benchmark::State& state) {
    TScratch scratch;
    const fs::path dir = scratch.Dir / "game";
    fs::create_directories(dir / "textures");
    const int64_t total = PackageBytes();
    // Half random, half text-like, so that compression works on part of it.
    std::vector<uint8_t> noise = RandomBytes(FillerEntryBytes, 2);
    std::vector<uint8_t> text(FillerEntryBytes);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("<a>12</a>\n"[i % 10]);
    for (int i = 0; int64_t(i) * FillerEntryBytes < total; ++i)
        WriteFileBytes((dir / "textures" / ("t" + std::to_string(i) + ".bmp")).string(),
                       i % 2 ? noise : text);
    long peak = 0;
    for (auto _ : state) peak = PackPeakKilobytes(dir, scratch.Dir / "game.vrw");
    state.counters["input_MB"] = double(total) / (1 << 20);
    state.counters["peak_RSS_MB"] = double(peak) / 1024;
}

} // namespace

BENCHMARK(ReplaceLastEntry)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PackPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
