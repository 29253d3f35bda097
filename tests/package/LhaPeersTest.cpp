// Cross-checks with other LHA tools: archives made by jlha decode with our decoder, and our
// streams, wrapped in an archive header, extract with lhasa. Skipped when a tool is missing.
#include "tests/package/LhaArchive.h"

#include "common/Stream.h"
#include "package/lha.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

TBytes Text(size_t n) {
    static const char* const words[] = {"world", "object", "door",   "key",  "the", "opens", "a",
                                        "room",  "north",  "stairs", "lamp", "and", "of",    "to"};
    std::mt19937 rnd(1);
    std::string s;
    while (s.size() < n) s += std::string(words[rnd() % 14]) + (rnd() % 11 ? " " : ".\r\n");
    s.resize(n);
    return {s.begin(), s.end()};
}

// Records of little-endian numbers with small values and a few text fields.
TBytes Structured(size_t n) {
    std::mt19937 rnd(2);
    TBytes b;
    for (uint32_t id = 0; b.size() < n; ++id) {
        for (uint32_t v : {id, uint32_t(rnd() % 100), uint32_t(0x400000 + rnd() % 4096 * 16),
                           uint32_t(rnd() % 3)})
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
        // Names in fixed fields of 8 bytes, padded with zeros.
        std::string name = id % 3 ? "Cube" : "Sphere";
        name.resize(8, '\0');
        b.insert(b.end(), name.begin(), name.end());
    }
    b.resize(n);
    return b;
}

TBytes Noise(size_t n) {
    std::mt19937 rnd(3);
    TBytes b(n);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rnd());
    return b;
}

struct TInput {
    std::string Name;
    TBytes Bytes;
};

// Inputs jlha compresses with -lh5- (it stores what does not shrink).
std::vector<TInput> CompressibleInputs() {
    return {
        {"text.txt", Text(20000)}, {"records.bin", Structured(30000)}, {"large.txt", Text(300000)}};
}

std::string LevelName(const testing::TestParamInfo<int>& param) {
    return "HeaderLevel" + std::to_string(param.param);
}

class LhaFromJlha : public testing::TestWithParam<int> {};

TEST_P(LhaFromJlha, ArchivesDecodeWithOurDecoder) {
    if (!HaveTool("jlha")) GTEST_SKIP() << "jlha is not installed";
    int level = GetParam();
    TTempDir dir;
    std::vector<TInput> inputs = CompressibleInputs();
    std::string names;
    for (const TInput& in : inputs) {
        WriteFileBytes(dir / in.Name, in.Bytes);
        names += " " + in.Name;
    }
    std::string archive = "test" + std::to_string(level) + ".lzh";
    ASSERT_TRUE(RunCommand("cd " + Quoted(dir.Path().string()) + " && jlha a" +
                           std::to_string(level) + "o5 " + archive + names + " > /dev/null 2>&1"));
    std::vector<TLhaMember> members = ReadLhaArchive(ReadFileBytes(dir / archive));
    ASSERT_EQ(members.size(), inputs.size());
    for (size_t k = 0; k < inputs.size(); ++k) {
        const TLhaMember& m = members[k];
        SCOPED_TRACE(m.Name);
        EXPECT_EQ(m.Level, level);
        EXPECT_EQ(m.Name, inputs[k].Name);
        ASSERT_EQ(m.Method, "-lh5-");
        ASSERT_EQ(m.OriginalSize, inputs[k].Bytes.size());
        // The archive's data with our length prefix in front is one of our streams.
        TBytes stream;
        for (int b = 0; b < 4; ++b)
            stream.push_back(static_cast<uint8_t>(m.OriginalSize >> (8 * b)));
        stream.insert(stream.end(), m.Packed.begin(), m.Packed.end());
        TBytes out = LhaDecompress(stream.data(), stream.size());
        EXPECT_TRUE(out == inputs[k].Bytes);
        EXPECT_EQ(LhaCrc16(out.data(), out.size()), m.Crc);
    }
}

INSTANTIATE_TEST_SUITE_P(Lha, LhaFromJlha, testing::Values(0, 1, 2), LevelName);

// Our streams of both efforts, wrapped in an archive of header level 0 or 2, extracted by a
// peer: "lhasa pq" or "jlha pq" (both print the member to standard output; jlha puts its name
// between two rows of colons first).
struct TPeerCase {
    std::string Tool;
    int Level;
    TLhaEffort Effort;
};

class LhaToPeers : public testing::TestWithParam<TPeerCase> {};

TEST_P(LhaToPeers, ExtractsOurStreams) {
    const TPeerCase& c = GetParam();
    if (!HaveTool(c.Tool)) GTEST_SKIP() << c.Tool << " is not installed";
    TTempDir dir;
    std::vector<TInput> inputs = CompressibleInputs();
    inputs.push_back({"noise.bin", Noise(50000)});
    inputs.push_back({"empty.txt", {}});
    for (const TInput& in : inputs) {
        SCOPED_TRACE(in.Name);
        TBytes stream = LhaCompress(in.Bytes.data(), in.Bytes.size(), c.Effort);
        TBytes packed(stream.begin() + 4, stream.end());
        std::string archive = dir / (in.Name + ".lzh");
        WriteFileBytes(archive, WriteLhaArchive(in.Name, in.Bytes, packed, c.Level));
        if (c.Tool == "lhasa") {
            TBytes report;
            EXPECT_TRUE(RunCommand("lhasa t " + Quoted(archive) + " 2>&1", &report))
                << std::string(report.begin(), report.end());
        }
        TBytes extracted;
        ASSERT_TRUE(RunCommand(c.Tool + " pq " + Quoted(archive) + " 2> /dev/null", &extracted));
        TBytes expected = in.Bytes;
        if (c.Tool == "jlha") {
            std::string head = "::::::::\n" + in.Name + "\n::::::::\n";
            expected.insert(expected.begin(), head.begin(), head.end());
        }
        EXPECT_TRUE(extracted == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lha, LhaToPeers,
    testing::Values(TPeerCase{"lhasa", 0, TLhaEffort::Fast}, TPeerCase{"lhasa", 0, TLhaEffort::Best},
                    TPeerCase{"lhasa", 2, TLhaEffort::Fast}, TPeerCase{"lhasa", 2, TLhaEffort::Best},
                    TPeerCase{"jlha", 0, TLhaEffort::Fast}, TPeerCase{"jlha", 2, TLhaEffort::Best}),
    [](const testing::TestParamInfo<TPeerCase>& param) {
        return param.param.Tool + "HeaderLevel" + std::to_string(param.param.Level) +
               (param.param.Effort == TLhaEffort::Fast ? "Fast" : "Best");
    });

} // namespace
