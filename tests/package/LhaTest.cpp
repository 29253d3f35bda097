#include "package/lha.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "package/lhaFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rnd(seed);
    TBytes b(n);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rnd());
    return b;
}

// Words drawn with a skewed distribution: compresses like prose, with many short matches.
TBytes TextBytes(size_t n, uint32_t seed) {
    static const char* const words[] = {
        "the",  "lighthouse", "keeper", "climbed", "stairs", "of", "and",  "a",      "door",
        "lamp", "sea",        "night",  "counted", "steps",  "to", "room", "window", "key"};
    std::mt19937 rnd(seed);
    std::string s;
    while (s.size() < n) {
        size_t k = std::min<size_t>(rnd() % 18, rnd() % 18);
        s += words[k];
        s += rnd() % 9 == 0 ? ".\r\n" : " ";
    }
    s.resize(n);
    return {s.begin(), s.end()};
}

TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TBytes Repeat(const std::string& unit, size_t n) {
    TBytes b;
    while (b.size() < n) b.insert(b.end(), unit.begin(), unit.end());
    b.resize(n);
    return b;
}

TBytes Slice(const TBytes& b, size_t from, size_t n) {
    return {b.begin() + static_cast<ptrdiff_t>(from), b.begin() + static_cast<ptrdiff_t>(from + n)};
}

// ---------------------------------------------------------------------------------------------
// Round trips

struct TRoundTripCase {
    const char* Name;
    std::function<TBytes()> Make;
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) {
    *os << c.Name;
}

const char* EffortName(TLhaEffort effort) {
    return effort == TLhaEffort::Fast ? "Fast" : "Best";
}

// Each case under both efforts: they share the bit writer and the block code but parse and cut
// blocks differently.
class LhaRoundTrip : public testing::TestWithParam<std::tuple<TRoundTripCase, TLhaEffort>> {};

TEST_P(LhaRoundTrip, DecodesToTheOriginal) {
    TBytes in = std::get<0>(GetParam()).Make();
    TBytes packed = LhaCompress(in.data(), in.size(), std::get<1>(GetParam()));
    ASSERT_GE(packed.size(), 4u);
    int32_t n;
    std::memcpy(&n, packed.data(), 4);
    EXPECT_EQ(static_cast<size_t>(n), in.size());
    TBytes out = LhaDecompress(packed.data(), packed.size());
    ASSERT_EQ(out.size(), in.size());
    EXPECT_TRUE(out == in) << "first difference at "
                           << std::mismatch(out.begin(), out.end(), in.begin()).first - out.begin();
}

const TRoundTripCase RoundTripCases[] = {
    {"Empty", [] { return TBytes{}; }},
    {"OneByte", [] { return TBytes{0x41}; }},
    {"ThousandCopiesOfOneByte", [] { return TBytes(1000, 0x5a); }},
    {"RunShorterThanItsMatch", [] { return Repeat("abc", 5000); }},
    {"RunOfDistanceOne",
     [] {
         return Concat({TBytes{1, 2}, TBytes(70000, 7)});
     }},
    // A 600-byte repeat that starts before and ends after the 8192 boundary, and another
    // across 16384.
    {"MatchAcrossDictionaryBoundaries",
     [] {
         TBytes r = RandomBytes(8000, 1);
         TBytes b = Concat({r, Slice(r, 100, 600), RandomBytes(7800, 2)});
         return Concat({b, Slice(b, 9000, 600), RandomBytes(100, 3)});
     }},
    {"Size8192", [] { return TextBytes(8192, 4); }},
    {"Size8193", [] { return TextBytes(8193, 5); }},
    {"Size16384", [] { return TextBytes(16384, 6); }},
    {"Size16385", [] { return TextBytes(16385, 7); }},
    {"Size3x65536Plus7", [] { return TextBytes(65536 * 3 + 7, 8); }},
    // More symbols than one block may count, so the encoder must cut.
    {"RandomBytes", [] { return RandomBytes(200000, 9); }},
    {"Text", [] { return TextBytes(300000, 10); }},
    // Whole window repeats: matches of the longest length at the longest distance.
    {"RepeatAtDistance8192",
     [] {
         TBytes r = RandomBytes(8192, 11);
         return Concat({r, r, r});
     }},
    {"RepeatsOfLength255To257",
     [] {
         TBytes b;
         for (size_t len : {255, 256, 257}) {
             TBytes r = RandomBytes(len, static_cast<uint32_t>(len));
             b = Concat({b, r, RandomBytes(50, 12), r});
         }
         return b;
     }},
    // Text and noise by turns: the encoder cuts blocks where the statistics change.
    {"MixedTextAndNoise",
     [] {
         TBytes b;
         for (uint32_t k = 0; k < 6; ++k)
             b = Concat({b, TextBytes(20000, k), RandomBytes(9000, k)});
         return b;
     }},
    {"LongZeroRun", [] { return TBytes(1 << 20, 0); }},
};

INSTANTIATE_TEST_SUITE_P(
    Lha, LhaRoundTrip,
    testing::Combine(testing::ValuesIn(RoundTripCases),
                     testing::Values(TLhaEffort::Fast, TLhaEffort::Best)),
    [](const testing::TestParamInfo<std::tuple<TRoundTripCase, TLhaEffort>>& param) {
        return std::string(std::get<0>(param.param).Name) + EffortName(std::get<1>(param.param));
    });

// Every alignment of the stream's last bits against its last byte, and short inputs.
TEST(LhaTest, RoundTripsEverySmallSize) {
    TBytes text = TextBytes(600, 13), noise = RandomBytes(600, 14);
    for (size_t n = 0; n <= 600; n += (n < 64 ? 1 : 7)) {
        for (const TBytes* src : {&text, &noise}) {
            for (TLhaEffort effort : {TLhaEffort::Fast, TLhaEffort::Best}) {
                SCOPED_TRACE(std::to_string(n) + EffortName(effort));
                TBytes in = Slice(*src, 0, n);
                TBytes packed = LhaCompress(in.data(), in.size(), effort);
                EXPECT_TRUE(LhaDecompress(packed.data(), packed.size()) == in);
            }
        }
    }
}

TEST(LhaTest, EmptyInputCompressesToElevenZeroBytes) {
    EXPECT_EQ(LhaCompress(nullptr, 0, TLhaEffort::Fast), TBytes(11, 0));
    TBytes packed = LhaCompress(nullptr, 0);
    EXPECT_EQ(packed, TBytes(11, 0));
    EXPECT_TRUE(LhaDecompress(packed.data(), packed.size()).empty());
}

// Counts that would give codes deeper than 16 bits, and ordinary ones: the lengths must stay
// within 16 bits and fill the code space exactly, or no -lh5- decoder accepts the table.
TEST(LhaTest, CodeLengthsAreLimitedAndComplete) {
    struct TCase {
        const char* Name;
        std::vector<uint32_t> Counts;
    };
    std::vector<uint32_t> fibonacci = {1, 1};
    while (fibonacci.size() < 40) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
    std::vector<uint32_t> onesAndOneHuge(510, 1);
    onesAndOneHuge[300] = 1000000;
    std::vector<uint32_t> powers;
    for (int k = 0; k < 30; ++k) powers.push_back(1u << k);
    std::vector<uint32_t> sparse(510, 0);
    sparse[7] = 5, sparse[509] = 2;
    const TCase cases[] = {{"Fibonacci", fibonacci},
                           {"PowersOfTwo", powers},
                           {"OnesAndOneHuge", onesAndOneHuge},
                           {"Equal", std::vector<uint32_t>(256, 9)},
                           {"TwoSymbols", sparse}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> lengths(c.Counts.size());
        lha::BuildCodeLengths(c.Counts.data(), static_cast<int>(c.Counts.size()), lengths.data());
        uint64_t space = 0;
        for (size_t s = 0; s < c.Counts.size(); ++s) {
            EXPECT_EQ(lengths[s] == 0, c.Counts[s] == 0) << "symbol " << s;
            EXPECT_LE(lengths[s], 16) << "symbol " << s;
            if (lengths[s]) space += uint64_t(1) << (16 - lengths[s]);
        }
        EXPECT_EQ(space, 65536u);
    }
}

TEST(LhaTest, CompressesRepetitiveData) {
    TBytes text = TextBytes(100000, 15);
    EXPECT_LT(LhaCompress(text.data(), text.size()).size(), text.size() / 3);
    TBytes same(100000, 0);
    EXPECT_LT(LhaCompress(same.data(), same.size()).size(), 1000u);
}

// ---------------------------------------------------------------------------------------------
// Streams

TEST(LhaTest, StreamsWorkFromTheirPositions) {
    TBytes in = TextBytes(30000, 16);
    TMemoryStream source(Concat({TBytes{'x', 'y', 'z'}, in}));
    source.SetPosition(3);
    TMemoryStream packed(std::string("head"));
    packed.Seek(0, TSeekOrigin::End);
    CompressStream(source, packed);
    EXPECT_EQ(packed.Position(), packed.Size());

    // Bytes after the payload are left alone, and the source ends up after the payload.
    int64_t payloadEnd = packed.Size();
    packed.WriteString("tail");
    packed.SetPosition(4);
    TMemoryStream out(std::string("ab"));
    out.Seek(0, TSeekOrigin::End);
    DecompressStream(packed, out);
    EXPECT_EQ(packed.Position(), payloadEnd);
    EXPECT_EQ(out.Position(), out.Size());
    EXPECT_TRUE(out.Data() == Concat({TBytes{'a', 'b'}, in}));
}

TEST(LhaTest, StreamOfNegativeLengthIsDamaged) {
    TMemoryStream packed(TBytes{0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0});
    TMemoryStream out;
    EXPECT_THROW(DecompressStream(packed, out), EDamagedData);
}

// ---------------------------------------------------------------------------------------------
// Hand-built streams: an independent writer of the format's fields, so that each rule of the
// decoder can be shown on its own.

class TStreamBuilder {
public:
    explicit TStreamBuilder(int32_t n) {
        for (int k = 0; k < 4; ++k) Bytes.push_back(static_cast<uint8_t>(uint32_t(n) >> (8 * k)));
    }
    void Bits(int n, uint32_t v) {
        for (int k = n - 1; k >= 0; --k) Bit((v >> k) & 1);
    }
    void Bit(uint32_t b) {
        Acc = Acc << 1 | b;
        if (++Count == 8) Bytes.push_back(static_cast<uint8_t>(Acc)), Acc = 0, Count = 0;
        ++Total;
    }
    void Zeros(int n) {
        for (int k = 0; k < n; ++k) Bit(0);
    }
    // The T length table: after the third length, two bits count the zero lengths skipped.
    void TLengths(const std::vector<int>& lengths, int zeros = 0) { Lengths(5, lengths, 3, zeros); }
    void PLengths(const std::vector<int>& lengths) { Lengths(4, lengths, -1, 0); }
    void Single(int countBits, uint32_t v) { Bits(countBits, 0), Bits(countBits, v); }
    // The canonical code of symbol s under the given lengths.
    void Code(const std::vector<int>& lengths, int s) {
        uint32_t code = 0;
        for (int l = 1; l <= 16; ++l) {
            for (size_t k = 0; k < lengths.size(); ++k) {
                if (lengths[k] != l) continue;
                if (static_cast<int>(k) == s) return Bits(l, code);
                ++code;
            }
            code <<= 1;
        }
        FAIL() << "symbol " << s << " has no code";
    }
    TBytes Finish() {
        TBytes out = Bytes;
        if (Count) out.push_back(static_cast<uint8_t>(Acc << (8 - Count)));
        return out;
    }
    size_t TotalBits() const { return Total; }

private:
    // Lengths of 0..6 in 3 bits; 7 and up as 111, (length - 7) ones and a zero.
    void Lengths(int countBits, const std::vector<int>& lengths, int special, int zeros) {
        Bits(countBits, static_cast<uint32_t>(lengths.size()));
        for (size_t i = 0; i < lengths.size(); ++i) {
            int len = lengths[i];
            if (len < 7)
                Bits(3, static_cast<uint32_t>(len));
            else
                Bits(3, 7), Bits(len - 7, (1u << (len - 7)) - 1), Bit(0);
            if (static_cast<int>(i) + 1 == special) {
                Bits(2, static_cast<uint32_t>(zeros));
                i += static_cast<size_t>(zeros);
            }
        }
    }

    TBytes Bytes;
    uint32_t Acc = 0;
    int Count = 0;
    size_t Total = 0;
};

std::vector<int> LengthsOf(size_t symbols, std::initializer_list<std::pair<int, int>> set) {
    std::vector<int> l(symbols, 0);
    for (auto [s, len] : set) l[static_cast<size_t>(s)] = len;
    return l;
}

// C lengths sent through a T code in which T symbols 2 (a long zero run) and 3.. (lengths) have
// the given T lengths; zero runs are sent as T 2 with nine bits.
void PutCLengths(TStreamBuilder& b, const std::vector<int>& c, const std::vector<int>& t) {
    size_t n = c.size();
    while (n > 0 && c[n - 1] == 0) --n;
    b.Bits(9, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n;) {
        if (c[i]) {
            b.Code(t, c[i] + 2);
            ++i;
            continue;
        }
        size_t run = 0;
        while (i < n && c[i] == 0) ++i, ++run;
        EXPECT_GE(run, 20u) << "the test writer only sends long zero runs";
        b.Code(t, 2);
        b.Bits(9, static_cast<uint32_t>(run - 20));
    }
}

std::string Decoded(const TBytes& stream) {
    TBytes out = LhaDecompress(stream.data(), stream.size());
    return {out.begin(), out.end()};
}

// A block of literals a, b, c, d with two-bit codes, sent through a T code that uses the zero
// count after its third length.
void PutAbcdBlock(TStreamBuilder& b) {
    b.Bits(16, 4);
    std::vector<int> t = LengthsOf(19, {{2, 1}, {4, 1}});
    b.TLengths({0, 0, 1, 0, 1}, 1);
    std::vector<int> c = LengthsOf(510, {{'a', 2}, {'b', 2}, {'c', 2}, {'d', 2}});
    PutCLengths(b, c, t);
    b.Single(4, 0);
    for (int s : {'a', 'b', 'c', 'd'}) b.Code(c, s);
}

TEST(LhaDecoderRules, SingleSymbolBlockConsumesNoBitsForItsSymbols) {
    TStreamBuilder b(7);
    b.Bits(16, 7);
    b.Single(5, 0);
    b.Single(9, 'q');
    b.Single(4, 0);
    EXPECT_EQ(Decoded(b.Finish()), "qqqqqqq");
}

TEST(LhaDecoderRules, SingleMatchSymbolStillReadsItsDistance) {
    TStreamBuilder b(16);
    PutAbcdBlock(b);
    // Three matches of length 4; the one distance class 2 takes one extra bit each.
    b.Bits(16, 3);
    b.Single(5, 0);
    b.Single(9, 4 + 253);
    b.Single(4, 2);
    b.Bits(3, 0b101);
    EXPECT_EQ(Decoded(b.Finish()), "abcdabcdbcdbbcdb");
}

TEST(LhaDecoderRules, LongCodesUseTheUnaryLengthExtension) {
    // A P code with lengths 1..9 (9 twice) sent with escapes 1110, 11110 and 111110; matches use
    // the long codes, and the C code has codes of 16 bits.
    std::vector<int> p = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    std::vector<int> c(510, 0);
    for (int k = 0; k < 15; ++k) c[static_cast<size_t>('a' + k)] = k + 1;
    c['a' + 15] = 16;
    c[256 + 2] = 16; // match of length 5
    // T codes for zero runs (T 2) and C lengths 1..16 (T 3..18): 15 of 4 bits, 2 of 5.
    std::vector<int> t(19, 0);
    for (int k = 2; k <= 18; ++k) t[static_cast<size_t>(k)] = k < 17 ? 4 : 5;
    TStreamBuilder b(1 + 2 + 3 * 5);
    b.Bits(16, 6);
    b.TLengths(t);
    PutCLengths(b, c, t);
    b.PLengths(p);
    std::string expected;
    b.Code(c, 'a' + 15), expected += char('a' + 15);
    b.Code(c, 'a' + 14), expected += char('a' + 14);
    b.Code(c, 'a' + 0), expected += 'a';
    // Distance classes 7, 8 and 9 with their 6, 7 and 8 extra bits; all reach back before the
    // start of the output, where the dictionary holds zeros.
    for (int j : {7, 8, 9}) {
        b.Code(c, 258);
        b.Code(p, j);
        b.Zeros(j - 1);
        expected += std::string(5, '\0');
    }
    EXPECT_EQ(Decoded(b.Finish()), expected);
}

TEST(LhaDecoderRules, MatchBeforeTheStartOfTheOutputYieldsZeroBytes) {
    TStreamBuilder b(5);
    b.Bits(16, 2);
    std::vector<int> t = LengthsOf(19, {{2, 1}, {3, 1}});
    b.TLengths({0, 0, 1, 1});
    std::vector<int> c = LengthsOf(510, {{'a', 1}, {256 + 1, 1}});
    PutCLengths(b, c, t);
    b.Single(4, 2);
    b.Code(c, 'a');
    // Length 4 at distance 3: two bytes before the start, then the a, then the first zero.
    b.Code(c, 256 + 1);
    b.Bit(0);
    EXPECT_EQ(Decoded(b.Finish()), std::string("a\0\0a\0", 5));
}

TEST(LhaDecoderRules, TableThatDoesNotFillTheCodeSpaceKeepsThePreviousOne) {
    std::vector<int> t = LengthsOf(19, {{2, 1}, {3, 1}});
    TStreamBuilder b(6);
    // Block 1: a and b with one-bit codes.
    b.Bits(16, 2);
    b.TLengths({0, 0, 1, 1});
    PutCLengths(b, LengthsOf(510, {{'a', 1}, {'b', 1}}), t);
    b.Single(4, 0);
    b.Bits(2, 0b01);
    // Block 2: a, b and c all of length 1 overfill the space; the codes of block 1 still apply.
    b.Bits(16, 4);
    b.TLengths({0, 0, 1, 1});
    PutCLengths(b, LengthsOf(510, {{'a', 1}, {'b', 1}, {'c', 1}}), t);
    b.Single(4, 0);
    b.Bits(4, 0b1100);
    EXPECT_EQ(Decoded(b.Finish()), "abbbaa");
}

TEST(LhaDecoderRules, FirstTableThatDoesNotFillTheCodeSpaceDecodesSymbolZero) {
    TStreamBuilder b(3);
    b.Bits(16, 3);
    b.TLengths({0, 0, 1, 1});
    // Only a, of length 1: half the code space. The empty table gives symbol 0, a zero byte,
    // and consumes the length now sent for symbol 0, which is none.
    PutCLengths(b, LengthsOf(510, {{'a', 1}}), LengthsOf(19, {{2, 1}, {3, 1}}));
    b.Single(4, 0);
    EXPECT_EQ(Decoded(b.Finish()), std::string(3, '\0'));
}

TEST(LhaDecoderRules, BlockCountOfZeroStandsFor65536Symbols) {
    TStreamBuilder b(65536 + 2);
    b.Bits(16, 0);
    b.Single(5, 0);
    b.Single(9, 'z');
    b.Single(4, 0);
    b.Bits(16, 2);
    b.Single(5, 0);
    b.Single(9, 'y');
    b.Single(4, 0);
    EXPECT_EQ(Decoded(b.Finish()), std::string(65536, 'z') + "yy");
}

// A stream whose last 47 bits are zero: the reader supplies missing bits as zero, so dropping
// final bytes changes nothing until more than 32 of the bits it needs are missing.
TEST(LhaDecoderRules, MissingFinalBitsReadAsZeroUpToFourBytes) {
    std::vector<int> t = LengthsOf(19, {{2, 1}, {3, 1}});
    TStreamBuilder b(41);
    b.Bits(16, 41);
    b.TLengths({0, 0, 1, 1});
    std::vector<int> c = LengthsOf(510, {{'a', 1}, {'b', 1}});
    PutCLengths(b, c, t);
    b.Single(4, 0);
    b.Code(c, 'b');
    for (int k = 0; k < 40; ++k) b.Code(c, 'a');
    size_t needed = b.TotalBits();
    TBytes full = b.Finish();
    std::string expected = "b" + std::string(40, 'a');
    // Up to five bytes hold only zero bits: the padding and at least 33 bits of the a's.
    for (size_t cut = 0; cut <= 5; ++cut) {
        SCOPED_TRACE(cut);
        TBytes stream = Slice(full, 0, full.size() - cut);
        size_t have = (stream.size() - 4) * 8;
        if (cut <= 4) {
            EXPECT_LE(needed, have + 32);
            EXPECT_EQ(Decoded(stream), expected);
        } else {
            EXPECT_GT(needed, have + 32);
            EXPECT_THROW(Decoded(stream), EDamagedData);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged streams

struct TDamagedCase {
    const char* Name;
    std::function<TBytes()> Make;
};

void PrintTo(const TDamagedCase& c, std::ostream* os) {
    *os << c.Name;
}

class LhaDamaged : public testing::TestWithParam<TDamagedCase> {};

TEST_P(LhaDamaged, RaisesDamagedData) {
    TBytes stream = GetParam().Make();
    EXPECT_THROW(LhaDecompress(stream.data(), stream.size()), EDamagedData);
}

TBytes Head(int tCount, std::optional<int> tSingle = std::nullopt) {
    TStreamBuilder b(100);
    b.Bits(16, 100);
    b.Bits(5, static_cast<uint32_t>(tCount));
    if (tSingle) b.Bits(5, static_cast<uint32_t>(*tSingle));
    return b.Finish();
}

const TDamagedCase DamagedCases[] = {
    {"NegativeLength", [] { return TBytes{0, 0, 0, 0x80, 0, 0, 0}; }},
    {"NoLengthPrefix",
     [] {
         return TBytes{1, 0};
     }},
    {"TCountAbove19",
     [] {
         return Concat({Head(20), TBytes(20, 0)});
     }},
    {"TSingleSymbolOutsideTheAlphabet",
     [] {
         return Concat({Head(0, 25), TBytes(20, 0)});
     }},
    {"CCountAbove510",
     [] {
         TStreamBuilder b(100);
         b.Bits(16, 100);
         b.Single(5, 0);
         b.Bits(9, 511);
         b.Zeros(64);
         return b.Finish();
     }},
    {"CSingleSymbolOutsideTheAlphabet",
     [] {
         TStreamBuilder b(100);
         b.Bits(16, 100);
         b.Single(5, 0);
         b.Single(9, 510);
         b.Single(4, 0);
         return b.Finish();
     }},
    {"PCountAbove14",
     [] {
         TStreamBuilder b(100);
         b.Bits(16, 100);
         b.Single(5, 0);
         b.Single(9, 'a');
         b.Bits(4, 15);
         b.Zeros(64);
         return b.Finish();
     }},
    {"PSingleSymbolOutsideTheAlphabet",
     [] {
         TStreamBuilder b(100);
         b.Bits(16, 100);
         b.Single(5, 0);
         b.Single(9, 300);
         b.Single(4, 15);
         return b.Finish();
     }},
    {"CodeLengthAbove16",
     [] {
         TStreamBuilder b(100);
         b.Bits(16, 100);
         b.Bits(5, 3);
         b.Bits(3, 7);
         b.Bits(10, 0x3ff); // 17
         b.Zeros(64);
         return b.Finish();
     }},
    // Two gigabytes announced by a few bytes: refused when the bits run out, long before
    // anything near that size is allocated.
    {"HugeLengthFromATinyStream", [] { return TBytes{0xff, 0xff, 0xff, 0x7f, 0x12, 0x34}; }},
    {"StreamCutInHalf",
     [] {
         TBytes in = TextBytes(100000, 17);
         TBytes packed = LhaCompress(in.data(), in.size());
         return Slice(packed, 0, packed.size() / 2);
     }},
};

INSTANTIATE_TEST_SUITE_P(Lha, LhaDamaged, testing::ValuesIn(DamagedCases),
                         [](const testing::TestParamInfo<TDamagedCase>& param) {
                             return std::string(param.param.Name);
                         });

// Corrupted bytes anywhere in real streams: either an error or output of the announced size,
// never a read or write outside the buffers (the sanitizer build checks that).
TEST(LhaDamagedTest, CorruptedStreamsFailCleanly) {
    std::vector<TBytes> inputs = {TextBytes(20000, 18), RandomBytes(3000, 19),
                                  Concat({TextBytes(5000, 20), TBytes(5000, 0)})};
    std::mt19937 rnd(21);
    for (const TBytes& in : inputs) {
        TBytes packed = LhaCompress(in.data(), in.size());
        for (int trial = 0; trial < 300; ++trial) {
            TBytes bad = packed;
            size_t at = 4 + rnd() % (bad.size() - 4);
            bad[at] ^= static_cast<uint8_t>(1 + rnd() % 255);
            if (trial % 3 == 0) bad.resize(4 + rnd() % (bad.size() - 4));
            SCOPED_TRACE(testing::Message() << "trial " << trial << " byte " << at);
            try {
                EXPECT_EQ(LhaDecompress(bad.data(), bad.size()).size(), in.size());
            } catch (const EDamagedData&) {
            }
        }
    }
}

} // namespace
