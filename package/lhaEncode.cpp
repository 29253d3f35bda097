// The -lh5- encoder. Any parse of the input into literals and matches gives a stream every
// -lh5- reader decodes, so the two efforts differ only in how they parse. Both find matches on
// hash chains with bounded depth and both cut blocks where the symbol statistics change. Fast
// takes the longest match with a lazy look one or two bytes on. Best finds the nearest match
// of every length and parses each block by shortest path priced with the Huffman codes of a
// quick parse; inside long matches it searches only where another match could serve better.
#include "package/lha.h"

#include "common/Errors.h"
#include "package/lhaFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace lha;

namespace {

// Input bytes parsed as a whole before the cut into blocks is chosen.
constexpr size_t RegionBytes = 256 * 1024;
// The 16-bit symbol count of a block.
constexpr size_t MaxBlockSymbols = 65535;
// Blocks are cut only where the halves differ enough to pay for a second set of code tables;
// the cut is searched among this many places, with blocks no smaller than this.
constexpr size_t SplitCandidates = 32;
constexpr size_t MinBlockSymbols = 512;
// Optimal parses of each block, each priced by the codes of the parse before. The cut into
// blocks is chosen on a quick greedy parse of the whole region, which finds the same places.
// One pass comes within a fraction of a percent of three.
constexpr int BlockPasses = 1;
// Chain links followed per position (three-byte matches come from a table of one each); a
// match this long ends the search.
constexpr int BestDepth = 16;
constexpr int BestLongDepth = 24;
constexpr size_t BestNiceLength = 256;
// A match at least this long is taken whole or cut short, but not searched inside, except at
// its second byte and its last few: where a match one on, or one reaching further, may start.
constexpr size_t BestCoverLength = 24;
constexpr size_t BestCoverTail = 8;
constexpr int FastDepth = 64;
constexpr int FastLongDepth = 32;
constexpr size_t FastNiceLength = 256;
// Fast does not look for a better match one byte on past a match this long.
constexpr size_t FastLazyLength = 256;
// Fast also looks two bytes on where literals are cheap: where the bytes carry fewer than this
// many bits each (text, documents). In pictures and machine code two literals cost more than
// a slightly longer match saves.
constexpr double FastSecondLookBits = 5.0;
// Positions further into a match than this go into the long chains only.
constexpr size_t FastInsertAll = 64;
// Fast builds its blocks of runs of this many symbols, joining each run to the block before
// while that is estimated cheaper than a block of its own.
constexpr size_t FastRunSymbols = 4096;

struct TMatch {
    uint16_t Length;
    uint16_t Distance; // 1..8192
};

// One C symbol with the distance value (distance - 1) of a match.
struct TSymbol {
    uint16_t C;
    uint16_t D;
};

// ---------------------------------------------------------------------------------------------
// Bit output

// Writes whole 32-bit words into room made ahead with Reserve, so that a symbol costs a shift
// and an or rather than a bounds-checked append per byte.
class TBitWriter {
public:
    explicit TBitWriter(std::vector<uint8_t>& out) : Out(out), Used(out.size()) {}
    // Room for at least this many more bits.
    void Reserve(size_t bits) {
        size_t need = Used + bits / 8 + 16;
        if (Out.size() < need) Out.resize(std::max(need, Out.size() + Out.size() / 2));
    }
    // n is at most 32; v has no bits above n.
    void Put(int n, uint32_t v) {
        Acc = (Acc << n) | v;
        Bits += n;
        if (Bits >= 32) {
            Bits -= 32;
            auto w = static_cast<uint32_t>(Acc >> Bits);
            uint8_t* p = Out.data() + Used;
            p[0] = static_cast<uint8_t>(w >> 24);
            p[1] = static_cast<uint8_t>(w >> 16);
            p[2] = static_cast<uint8_t>(w >> 8);
            p[3] = static_cast<uint8_t>(w);
            Used += 4;
        }
    }
    // The closing 7 zero bits put the last symbol's bits into whole bytes; what is left of the
    // last partial byte is dropped.
    void Finish() {
        Reserve(64);
        Put(7, 0);
        while (Bits >= 8) {
            Bits -= 8;
            Out[Used++] = static_cast<uint8_t>(Acc >> Bits);
        }
        Out.resize(Used);
    }

private:
    std::vector<uint8_t>& Out;
    size_t Used;
    uint64_t Acc = 0;
    int Bits = 0;
};

class TBitCounter {
public:
    void Put(int n, uint32_t) { Bits += static_cast<uint64_t>(n); }
    uint64_t Bits = 0;
};

// ---------------------------------------------------------------------------------------------
// Huffman codes

void MakeCodes(const uint8_t* lengths, int symbols, uint16_t* codes) {
    std::array<uint32_t, MaxCodeLength + 2> next = FirstCodes(lengths, symbols);
    for (int s = 0; s < symbols; ++s)
        codes[s] = lengths[s] ? static_cast<uint16_t>(next[lengths[s]]++) : 0;
}

// A code for one block: either a real code, or the n = 0 form where Single is the one symbol
// and no symbol costs any bits.
template <int Symbols> struct TCode {
    std::array<uint8_t, Symbols> Lengths{};
    std::array<uint16_t, Symbols> Codes{};
    int Single = -1;

    void Build(const uint32_t* freq) {
        int used = 0, last = 0;
        for (int s = 0; s < Symbols; ++s)
            if (freq[s]) ++used, last = s;
        if (used <= 1) {
            Lengths.fill(0);
            Single = last;
            return;
        }
        Single = -1;
        BuildCodeLengths(freq, Symbols, Lengths.data());
        MakeCodes(Lengths.data(), Symbols, Codes.data());
    }
    // Lengths sent: up to the last nonzero one.
    int SentCount() const {
        int n = Symbols;
        while (n > 0 && Lengths[n - 1] == 0) --n;
        return n;
    }
    template <class Sink> void Put(Sink& out, int s) const { out.Put(Lengths[s], Codes[s]); }
};

// ---------------------------------------------------------------------------------------------
// Block output

struct TBlockStats {
    std::array<uint32_t, CSymbols> C{};
    std::array<uint32_t, PSymbols> P{};

    void Add(const TSymbol* symbols, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            ++C[symbols[k].C];
            if (symbols[k].C >= 256) ++P[DistanceClass(symbols[k].D)];
        }
    }
};

// Visits the C lengths as the T code sends them: a length l as T symbol l + 2, runs of zero
// lengths as one zero (T 0), 3..18 zeros (T 1 and 4 bits) or 20 and more (T 2 and 9 bits).
template <class F> void ForEachCLengthSymbol(const uint8_t* lengths, int n, F&& emit) {
    int i = 0;
    while (i < n) {
        int len = lengths[i++];
        if (len != 0) {
            emit(len + 2, 0, 0);
            continue;
        }
        int run = 1;
        while (i < n && lengths[i] == 0) ++i, ++run;
        if (run <= 2) {
            for (int k = 0; k < run; ++k) emit(TZeroOne, 0, 0);
        } else if (run < TZeroShortBase + 16) {
            emit(TZeroShort, TZeroShortBits, run - TZeroShortBase);
        } else if (run < TZeroLongBase) {
            emit(TZeroOne, 0, 0);
            emit(TZeroShort, TZeroShortBits, run - 1 - TZeroShortBase);
        } else {
            emit(TZeroLong, TZeroLongBits, run - TZeroLongBase);
        }
    }
}

template <class Sink, int Symbols>
void PutPtCode(Sink& out, const TCode<Symbols>& code, int countBits, int special) {
    if (code.Single >= 0) {
        out.Put(countBits, 0);
        out.Put(countBits, static_cast<uint32_t>(code.Single));
        return;
    }
    int n = code.SentCount();
    out.Put(countBits, static_cast<uint32_t>(n));
    int i = 0;
    while (i < n) {
        int len = code.Lengths[i++];
        if (len < LengthEscape)
            out.Put(3, static_cast<uint32_t>(len));
        else
            out.Put(len - 3, (1u << (len - 3)) - 2);
        if (i == special) {
            int zeros = 0;
            while (zeros < 3 && i < n && code.Lengths[i] == 0) ++i, ++zeros;
            out.Put(2, static_cast<uint32_t>(zeros));
        }
    }
}

// The three codes of a block, built from its symbol counts.
struct TBlockCodes {
    TCode<CSymbols> C;
    TCode<PSymbols> P;
    TCode<TSymbols> T;
    int CSent = 0;

    explicit TBlockCodes(const TBlockStats& stats) {
        C.Build(stats.C.data());
        P.Build(stats.P.data());
        if (C.Single >= 0) return;
        CSent = C.SentCount();
        std::array<uint32_t, TSymbols> tfreq{};
        ForEachCLengthSymbol(C.Lengths.data(), CSent, [&](int t, int, int) { ++tfreq[t]; });
        T.Build(tfreq.data());
    }

    // The block head after the symbol count: T code, C lengths, P code.
    template <class Sink> void PutHead(Sink& out) const {
        if (C.Single >= 0) {
            // No C lengths to send, so the T code is the n = 0 form with symbol 0.
            out.Put(TCountBits, 0);
            out.Put(TCountBits, 0);
            out.Put(CCountBits, 0);
            out.Put(CCountBits, static_cast<uint32_t>(C.Single));
        } else {
            PutPtCode(out, T, TCountBits, TSpecialPosition);
            out.Put(CCountBits, static_cast<uint32_t>(CSent));
            ForEachCLengthSymbol(C.Lengths.data(), CSent, [&](int sym, int bits, int value) {
                T.Put(out, sym);
                if (bits) out.Put(bits, static_cast<uint32_t>(value));
            });
        }
        PutPtCode(out, P, PCountBits, -1);
    }

    // The size of the whole block in bits, without writing it.
    uint64_t Bits(const TBlockStats& stats) const {
        TBitCounter head;
        head.Put(BlockCountBits, 0);
        PutHead(head);
        uint64_t bits = head.Bits;
        for (int s = 0; s < CSymbols; ++s) bits += uint64_t(stats.C[s]) * C.Lengths[s];
        for (int j = 0; j < PSymbols; ++j)
            bits += uint64_t(stats.P[j]) * (P.Lengths[j] + (j > 1 ? j - 1 : 0));
        return bits;
    }
};

uint64_t BlockBits(const TBlockStats& stats) {
    return TBlockCodes(stats).Bits(stats);
}

void PutBlock(TBitWriter& out, const TSymbol* symbols, size_t count) {
    TBlockStats stats;
    stats.Add(symbols, count);
    TBlockCodes codes(stats);
    // The head's tables, then at most a 16-bit C code, a 16-bit P code and 12 extra bits.
    out.Reserve(8192 + 44 * count);
    out.Put(BlockCountBits, static_cast<uint32_t>(count));
    codes.PutHead(out);
    for (size_t k = 0; k < count; ++k) {
        const TSymbol& s = symbols[k];
        codes.C.Put(out, s.C);
        if (s.C < 256) continue;
        int j = DistanceClass(s.D);
        codes.P.Put(out, j);
        if (j > 1) out.Put(j - 1, s.D & ((1u << (j - 1)) - 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Match finder

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// How far a and b agree, counting from the known common prefix of length from, up to limit.
inline size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t from, size_t limit) {
    while (from + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + from, 8);
        std::memcpy(&y, b + from, 8);
        if (x != y) {
            uint64_t diff = x ^ y;
            if constexpr (std::endian::native == std::endian::little)
                return from + static_cast<size_t>(std::countr_zero(diff)) / 8;
            else
                return from + static_cast<size_t>(std::countl_zero(diff)) / 8;
        }
        from += 8;
    }
    while (from < limit && a[from] == b[from]) ++from;
    return from;
}

// Chains of earlier positions, newest first, so that the first candidate to reach a given
// length is the nearest one with that length. Three-byte matches come from the newest position
// of each three-byte hash alone; short chains link positions with the same hash of their first
// four bytes, long chains of their first LongKey bytes. On repetitive input (a world document:
// every line starts with the same indentation) a short chain holds hundreds of useless
// candidates before the one a long match starts at, while a long chain leads there in a step
// or two.
class THashChains {
public:
    THashChains(const uint8_t* data, size_t size, int shortDepth, int longDepth, size_t nice)
        : Data(data), Size(size), ShortDepth(shortDepth), LongDepth(longDepth), Nice(nice) {
        // A small input (the editor saves many) needs only small tables.
        HashBits = std::clamp(static_cast<int>(std::bit_width(size)), 8, 15);
        Three.assign(size_t(1) << HashBits, -1);
        Short.Head.assign(size_t(1) << HashBits, -1);
        Long.Head.assign(size_t(1) << HashBits, -1);
        ChainMask = std::min<size_t>(ChainSize, std::bit_ceil(std::max<size_t>(size, 1))) - 1;
        Short.Prev.resize(ChainMask + 1);
        Long.Prev.resize(ChainMask + 1);
    }

    // Enters pos into the chains. Positions are entered in increasing order; any may be left out.
    void Insert(size_t pos) {
        int32_t t, s, l;
        Enter(pos, t, s, l);
    }

    // Enters pos into the long chains only.
    void InsertLong(size_t pos) {
        if (Size - pos < LongKey) return;
        int32_t cand;
        Link(Long, pos, LongHash(Data + pos), cand);
    }

    // Enters pos and writes the nearest match of each length above shorter that it finds to
    // out, in increasing length; returns their number.
    int Find(size_t pos, size_t shorter, TMatch* out) {
        int32_t candThree, candShort, candLong;
        Enter(pos, candThree, candShort, candLong);
        size_t limit = std::min<size_t>(MaxMatch, Size - pos);
        if (limit < MinMatch || shorter >= limit) return 0;
        size_t nice = std::min(Nice, limit);
        size_t best = std::max<size_t>(shorter, MinMatch - 1);
        int found = 0;
        // The nearest three-byte match, then longer ones on the chains.
        if (candThree >= 0 && pos - static_cast<size_t>(candThree) <= DictSize) {
            const uint8_t* old = Data + candThree;
            size_t len = MatchLength(old, Data + pos, 0, limit);
            if (len > best) {
                best = len;
                out[found++] = {static_cast<uint16_t>(len),
                                static_cast<uint16_t>(pos - static_cast<size_t>(candThree))};
                if (len >= nice) return found;
            }
        }
        Walk(Short, pos, candShort, ShortDepth, limit, nice, best, out, found);
        if (best < nice) Walk(Long, pos, candLong, LongDepth, limit, nice, best, out, found);
        return found;
    }

    // Enters pos and returns the longest match above shorter (length 0 for none). The long
    // chain is walked first: where it finds a match of LongKey bytes or more, the short chain
    // has nothing longer to offer, and on documents that saves most of the walking.
    TMatch Longest(size_t pos, size_t shorter) {
        int32_t candThree, candShort, candLong;
        Enter(pos, candThree, candShort, candLong);
        size_t limit = std::min<size_t>(MaxMatch, Size - pos);
        if (limit < MinMatch || shorter >= limit) return {0, 0};
        size_t nice = std::min(Nice, limit);
        size_t best = std::max<size_t>(shorter, MinMatch - 1);
        int found = 0;
        Walk(Long, pos, candLong, LongDepth, limit, nice, best, Found.data(), found);
        if (best < LongKey) {
            if (candThree >= 0 && pos - static_cast<size_t>(candThree) <= DictSize) {
                size_t len = MatchLength(Data + candThree, Data + pos, 0, limit);
                if (len > best) {
                    best = len;
                    Found[found++] = {static_cast<uint16_t>(len),
                                      static_cast<uint16_t>(pos - static_cast<size_t>(candThree))};
                }
            }
            Walk(Short, pos, candShort, ShortDepth, limit, nice, best, Found.data(), found);
        }
        return found ? Found[found - 1] : TMatch{0, 0};
    }

private:
    // Chain links kept: more than the window, so that the link of a position 8192 bytes back
    // is not yet overwritten.
    static constexpr size_t ChainSize = 2 * DictSize;
    static constexpr size_t LongKey = 12;

    struct TChains {
        std::vector<int32_t> Head;
        std::vector<int32_t> Prev;
    };

    void Enter(size_t pos, int32_t& candThree, int32_t& candShort, int32_t& candLong) {
        candThree = candShort = candLong = -1;
        size_t left = Size - pos;
        if (left < MinMatch) return;
        const uint8_t* p = Data + pos;
        uint32_t three = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        uint32_t h3 = (three * 2654435761u) >> (32 - HashBits);
        candThree = Three[h3];
        Three[h3] = static_cast<int32_t>(pos);
        if (left < 4) return;
        uint32_t four = three | uint32_t(p[3]) << 24;
        Link(Short, pos, (four * 2246822519u) >> (32 - HashBits), candShort);
        if (left < LongKey) return;
        Link(Long, pos, LongHash(p), candLong);
    }

    uint32_t LongHash(const uint8_t* p) const {
        uint64_t a;
        uint32_t b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 4);
        uint64_t h = (a * 0x9e3779b97f4a7c15ull) ^ (uint64_t(b) * 0xc2b2ae3d27d4eb4full);
        return static_cast<uint32_t>((h ^ (h >> 29)) >> (64 - HashBits));
    }

    void Link(TChains& chains, size_t pos, uint32_t h, int32_t& cand) {
        cand = chains.Head[h];
        chains.Prev[pos & ChainMask] = cand;
        chains.Head[h] = static_cast<int32_t>(pos);
    }

    void Walk(const TChains& chains, size_t pos, int32_t cand, int depth, size_t limit,
              size_t nice, size_t& best, TMatch* out, int& found) const {
        // Nothing longer can be found, and cur[best] below would read past the data's end.
        if (best >= limit) return;
        const uint8_t* cur = Data + pos;
        for (; cand >= 0 && depth > 0; --depth) {
            size_t distance = pos - static_cast<size_t>(cand);
            if (distance > DictSize) break;
            const uint8_t* old = Data + cand;
            // The next link and its bytes are on their way while this candidate is compared.
            const int32_t next = chains.Prev[static_cast<size_t>(cand) & ChainMask];
            if (next >= 0) __builtin_prefetch(Data + next + best);
            // A longer match must also agree at the best length so far: on the four bytes
            // that end there, once it has that many, and at the first.
            if (best >= 3 ? Load32(old + best - 3) == Load32(cur + best - 3) && old[0] == cur[0]
                          : old[best] == cur[best] && old[0] == cur[0]) {
                size_t len = MatchLength(old, cur, 0, limit);
                if (len > best) {
                    best = len;
                    out[found++] = {static_cast<uint16_t>(len), static_cast<uint16_t>(distance)};
                    if (len >= nice) return;
                }
            }
            cand = next;
        }
    }

    const uint8_t* Data;
    size_t Size;
    int ShortDepth, LongDepth;
    size_t Nice;
    int HashBits;
    // The newest position of each three-byte hash, and chains of four and of LongKey bytes.
    std::vector<int32_t> Three;
    TChains Short, Long;
    size_t ChainMask;
    std::array<TMatch, MaxMatch> Found;
};

// log2 of a positive float to about 0.01: the exponent, and a parabola through the mantissa.
// (memcpy rather than std::bit_cast: the browser build's C++ library has no bit_cast.)
inline float FastLog2(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint32_t mantissa = (bits & 0x007fffffu) | 0x3f800000u;
    float m; // 1 <= m < 2
    std::memcpy(&m, &mantissa, sizeof m);
    return static_cast<float>(static_cast<int>(bits >> 23) - 128) +
           (-0.34484843f * m + 2.02466578f) * m - 0.67487759f;
}

// About the size of a block in bits, from the information content of its symbols and a rough
// price of its code tables: a tenth of the cost of building the codes, and close enough to
// choose where blocks end.
double EstimateBits(const TBlockStats& stats) {
    // Without branches, so that it vectorises: c log c is 0 for c = 0 whatever the log gives.
    auto part = [](const uint32_t* counts, int symbols, float& bits, float& used) {
        float sum = 0, n = 0;
        for (int s = 0; s < symbols; ++s) {
            auto c = static_cast<float>(counts[s]);
            sum += c * FastLog2(c > 0 ? c : 1);
            n += c;
            used += c > 0 ? 1.0f : 0.0f;
        }
        bits += n > 0 ? n * FastLog2(n) - sum : 0.0f;
    };
    float bits = 0, usedC = 0, usedP = 0;
    part(stats.C.data(), CSymbols, bits, usedC);
    part(stats.P.data(), PSymbols, bits, usedP);
    for (int j = 2; j < PSymbols; ++j) bits += static_cast<float>(stats.P[j]) * static_cast<float>(j - 1);
    // The tables: a few bits for each length sent, the counts and the run codes.
    return static_cast<double>(bits + 4.0f * usedC + 3.5f * usedP + 100);
}

// Chooses where to end blocks within symbols[a, b): at the cut that makes the two halves
// cheapest, if they are cheaper than one block, and so on within each half. A block never
// holds more than the 16-bit count allows.
void Split(const std::vector<TSymbol>& symbols, size_t a, size_t b, std::vector<size_t>& cuts) {
    size_t count = b - a;
    if (count < 2 * MinBlockSymbols) return;
    TBlockStats whole;
    whole.Add(symbols.data() + a, count);
    double best = count <= MaxBlockSymbols ? EstimateBits(whole) : std::numeric_limits<double>::max();
    size_t bestCut = 0;
    // The cost of cutting at each of the places from first to last, step apart.
    auto tryCuts = [&](size_t first, size_t last, size_t step) {
        TBlockStats left;
        left.Add(symbols.data() + a, first - a);
        for (size_t cut = first; cut <= last; cut += step) {
            if (cut > first) left.Add(symbols.data() + cut - step, step);
            TBlockStats right = whole;
            for (int s = 0; s < CSymbols; ++s) right.C[s] -= left.C[s];
            for (int j = 0; j < PSymbols; ++j) right.P[j] -= left.P[j];
            double bits = EstimateBits(left) + EstimateBits(right);
            if (bits < best) best = bits, bestCut = cut;
        }
    };
    size_t step = std::max(MinBlockSymbols, count / SplitCandidates);
    tryCuts(a + step, b - MinBlockSymbols, step);
    if (bestCut != 0) {
        // A closer look around the best of them.
        size_t fine = step / 8;
        size_t around = bestCut;
        tryCuts(std::max(around - step + fine, a + MinBlockSymbols),
                std::min(around + step - fine, b - MinBlockSymbols), fine);
    }
    if (bestCut == 0) {
        if (count <= MaxBlockSymbols) return;
        bestCut = a + count / 2;
    }
    Split(symbols, a, bestCut, cuts);
    cuts.push_back(bestCut);
    Split(symbols, bestCut, b, cuts);
}

// ---------------------------------------------------------------------------------------------
// Parsing

// Bits for each choice the parser can make, from the code lengths of a previous parse.
struct TPrices {
    // Prices count sixteenths of a bit.
    static constexpr uint32_t Scale = 16;
    std::array<uint32_t, CSymbols> C;
    std::array<uint32_t, PSymbols + 1> Distance; // by class, extra bits included

    void From(const TBlockStats& stats) {
        TCode<CSymbols> c;
        TCode<PSymbols> p;
        c.Build(stats.C.data());
        p.Build(stats.P.data());
        Fill(c, stats.C.data(), C.data());
        std::array<uint32_t, PSymbols> pbits;
        Fill(p, stats.P.data(), pbits.data());
        for (int j = 0; j < PSymbols; ++j) Distance[j] = pbits[j] + Scale * (j > 1 ? j - 1 : 0);
    }

private:
    // A symbol the previous parse did not use costs a little more than the longest code, as it
    // would get one of the longest codes if it came in.
    template <int Symbols>
    static void Fill(const TCode<Symbols>& code, const uint32_t* freq, uint32_t* bits) {
        uint32_t total = std::accumulate(freq, freq + Symbols, 0u);
        uint32_t longest = *std::max_element(code.Lengths.begin(), code.Lengths.end());
        uint32_t unused = std::max<uint32_t>(longest + 1, std::bit_width(total) + 1);
        for (int s = 0; s < Symbols; ++s) {
            if (!freq[s]) {
                bits[s] = Scale * unused;
                continue;
            }
            // Halfway between the code length and the symbol's information content: the code
            // lengths are what the block will pay, the fractions let rarer choices tip the
            // balance, which over the passes finds slightly smaller parses.
            double information = std::log2(double(total) / freq[s]);
            bits[s] = static_cast<uint32_t>(Scale * (information + code.Lengths[s]) / 2 + 0.5);
        }
    }
};

class TEncoder {
public:
    TEncoder(const uint8_t* data, size_t size) : Data(data), Size(size),
          Finder(data, size, BestDepth, BestLongDepth, BestNiceLength) {}

    void Encode(std::vector<uint8_t>& out);

private:
    void FindMatches();
    void LazyParse(size_t start, size_t end, std::vector<TSymbol>& out) const;
    void OptimalParse(size_t start, size_t end, const TPrices& prices, std::vector<TSymbol>& out);
    uint64_t Parse(size_t start, size_t end, int passes, size_t maxSymbols,
                   std::vector<TSymbol>& best);

    const uint8_t* Data;
    size_t Size;
    THashChains Finder;
    // The region being encoded: Data[Base..Base + Length). Offsets below count from Base.
    size_t Base = 0;
    size_t Length = 0;
    // Matches at offset i are Matches[First[i]..First[i+1]).
    std::vector<TMatch> Matches;
    std::vector<uint32_t> First;
    // Offsets inside a long match: their one match is the rest of it, taken whole or not.
    std::vector<uint8_t> Covered;
    // The cheapest known way to each offset: its cost in bits and the last step, as
    // Distance << 16 | Length (Length 1 for a literal).
    std::vector<uint32_t> Cost;
    std::vector<uint32_t> Step;
};

void TEncoder::FindMatches() {
    Matches.clear();
    First.assign(Length + 1, 0);
    Covered.assign(Length, 0);
    std::array<TMatch, MaxMatch> found;
    size_t coverStart = 0, coverEnd = 0;
    TMatch cover{};
    for (size_t i = 0; i < Length; ++i) {
        size_t pos = Base + i;
        First[i] = static_cast<uint32_t>(Matches.size());
        bool inside = pos < coverEnd;
        // Inside a long match only its second byte and its last few are searched, for a match
        // one on or one that reaches further; the others offer just the rest of the match.
        if (inside && pos != coverStart + 1 && coverEnd - pos > BestCoverTail) {
            Finder.Insert(pos);
            Matches.push_back({static_cast<uint16_t>(coverEnd - pos), cover.Distance});
            Covered[i] = 1;
            continue;
        }
        int count = Finder.Find(pos, 0, found.data());
        Matches.insert(Matches.end(), found.begin(), found.begin() + count);
        if (!inside && count > 0 && found[count - 1].Length >= BestCoverLength) {
            cover = found[count - 1];
            coverStart = pos;
            coverEnd = pos + cover.Length;
        }
    }
    First[Length] = static_cast<uint32_t>(Matches.size());
}

// Greedy with one step of lazy evaluation: the statistics for cutting blocks and for the
// prices of the first optimal parse.
void TEncoder::LazyParse(size_t start, size_t end, std::vector<TSymbol>& out) const {
    out.clear();
    auto longest = [&](size_t i) -> TMatch {
        if (i >= end || First[i] == First[i + 1]) return {0, 0};
        TMatch m = Matches[First[i + 1] - 1];
        m.Length = static_cast<uint16_t>(std::min<size_t>(m.Length, end - i));
        return m;
    };
    size_t i = start;
    while (i < end) {
        TMatch m = longest(i);
        if (m.Length < MinMatch || longest(i + 1).Length > m.Length) {
            out.push_back({Data[Base + i], 0});
            ++i;
            continue;
        }
        out.push_back({static_cast<uint16_t>(m.Length + MatchSymbolBias),
                       static_cast<uint16_t>(m.Distance - 1)});
        i += m.Length;
    }
}

// The cheapest way through [start, end) under the given prices, by dynamic programming over the
// offsets: each is reached by a literal or by a match of any length up to the longest found, at
// the nearest distance that has that length.
void TEncoder::OptimalParse(size_t start, size_t end, const TPrices& prices,
                            std::vector<TSymbol>& out) {
    constexpr uint32_t Unreached = std::numeric_limits<int32_t>::max();
    size_t n = end - start;
    Cost.assign(n + 1, Unreached);
    Step.resize(n + 1);
    Cost[0] = 0;
    const uint32_t* lengthPrice = prices.C.data() + MatchSymbolBias;
    for (size_t k = 0; k < n; ++k) {
        size_t i = start + k;
        uint32_t here = Cost[k];
        uint32_t* cost = Cost.data() + k;
        uint32_t* step = Step.data() + k;
        uint32_t lit = here + prices.C[Data[Base + i]];
        if (lit < cost[1]) cost[1] = lit, step[1] = 1;
        size_t left = n - k;
        size_t prev = MinMatch - 1;
        for (uint32_t m = First[i]; m < First[i + 1] && prev < left; ++m) {
            TMatch match = Matches[m];
            size_t top = std::min<size_t>(match.Length, left);
            uint32_t matchCost = here + prices.Distance[DistanceClass(match.Distance - 1u)];
            uint32_t tag = uint32_t(match.Distance) << 16;
            size_t len = Covered[i] ? top : prev + 1;
#if defined(__SSE2__)
            // Four lengths at a time; costs stay below 2^31, so signed compares serve.
            const __m128i base = _mm_set1_epi32(static_cast<int>(matchCost));
            const __m128i four = _mm_set1_epi32(4);
            auto first = static_cast<int>(tag | len);
            __m128i tags = _mm_setr_epi32(first, first + 1, first + 2, first + 3);
            for (; len + 3 <= top; len += 4) {
                auto* costAt = reinterpret_cast<__m128i*>(cost + len);
                auto* stepAt = reinterpret_cast<__m128i*>(step + len);
                __m128i price =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(lengthPrice + len));
                __m128i c = _mm_add_epi32(base, price);
                __m128i old = _mm_loadu_si128(costAt);
                __m128i better = _mm_cmplt_epi32(c, old);
                __m128i oldStep = _mm_loadu_si128(stepAt);
                _mm_storeu_si128(
                    costAt, _mm_or_si128(_mm_and_si128(better, c), _mm_andnot_si128(better, old)));
                _mm_storeu_si128(stepAt, _mm_or_si128(_mm_and_si128(better, tags),
                                                      _mm_andnot_si128(better, oldStep)));
                tags = _mm_add_epi32(tags, four);
            }
#endif
            for (; len <= top; ++len) {
                uint32_t c = matchCost + lengthPrice[len];
                if (c < cost[len]) cost[len] = c, step[len] = tag | static_cast<uint32_t>(len);
            }
            prev = top;
        }
    }
    out.clear();
    for (size_t k = n; k > 0;) {
        uint32_t len = Step[k] & 0xffff, dist = Step[k] >> 16;
        if (len == 1)
            out.push_back({Data[Base + start + k - 1], 0});
        else
            out.push_back(
                {static_cast<uint16_t>(len + MatchSymbolBias), static_cast<uint16_t>(dist - 1)});
        k -= len;
    }
    std::reverse(out.begin(), out.end());
}

// Improves best, a parse of [start, end) (or none yet), by optimal parses priced with the codes
// of the parse before, keeping the cheapest with no more than maxSymbols symbols; returns its
// size as one block.
uint64_t TEncoder::Parse(size_t start, size_t end, int passes, size_t maxSymbols,
                         std::vector<TSymbol>& best) {
    if (best.empty()) LazyParse(start, end, best);
    TBlockStats stats;
    stats.Add(best.data(), best.size());
    uint64_t bestBits = BlockBits(stats);
    std::vector<TSymbol> trial;
    uint64_t lastBits = bestBits;
    for (int pass = 0; pass < passes; ++pass) {
        TPrices prices;
        prices.From(stats);
        OptimalParse(start, end, prices, trial);
        stats = {};
        stats.Add(trial.data(), trial.size());
        uint64_t bits = BlockBits(stats);
        if (bits < bestBits && trial.size() <= maxSymbols) {
            bestBits = bits;
            best.swap(trial);
        }
        // A pass that comes out at the size of the one before has settled; more would repeat it.
        if (bits == lastBits) break;
        lastBits = bits;
    }
    return bestBits;
}

void TEncoder::Encode(std::vector<uint8_t>& out) {
    TBitWriter writer(out);
    if (Size == 0) {
        PutBlock(writer, nullptr, 0);
        writer.Finish();
        return;
    }
    std::vector<TSymbol> region, block;
    for (Base = 0; Base < Size; Base += RegionBytes) {
        Length = std::min(RegionBytes, Size - Base);
        FindMatches();
        // A parse of the whole region shows where the statistics change; each block is then
        // parsed again with prices of its own.
        LazyParse(0, Length, region);
        std::vector<size_t> cuts;
        Split(region, 0, region.size(), cuts);
        cuts.push_back(region.size());
        size_t first = 0, offset = 0;
        for (size_t cut : cuts) {
            block.assign(region.begin() + first, region.begin() + cut);
            size_t bytes = 0;
            for (const TSymbol& s : block) bytes += s.C < 256 ? 1 : s.C - MatchSymbolBias;
            Parse(offset, offset + bytes, BlockPasses, MaxBlockSymbols, block);
            PutBlock(writer, block.data(), block.size());
            first = cut;
            offset += bytes;
        }
    }
    writer.Finish();
}

// Where the blocks of symbols end: runs of FastRunSymbols, each joined to the block before
// unless a block of its own is estimated cheaper.
void JoinRuns(const std::vector<TSymbol>& symbols, std::vector<size_t>& cuts) {
    TBlockStats block, run, joined;
    double blockBits = 0;
    size_t blockCount = 0;
    for (size_t a = 0; a < symbols.size(); a += FastRunSymbols) {
        size_t n = std::min(FastRunSymbols, symbols.size() - a);
        run = {};
        run.Add(symbols.data() + a, n);
        if (blockCount > 0) {
            double runBits = EstimateBits(run);
            joined = block;
            for (int s = 0; s < CSymbols; ++s) joined.C[s] += run.C[s];
            for (int j = 0; j < PSymbols; ++j) joined.P[j] += run.P[j];
            double joinedBits = EstimateBits(joined);
            if (blockCount + n <= MaxBlockSymbols && joinedBits <= blockBits + runBits) {
                block = joined;
                blockBits = joinedBits;
                blockCount += n;
                continue;
            }
            cuts.push_back(a);
        }
        block = run;
        blockBits = EstimateBits(run);
        blockCount = n;
    }
    cuts.push_back(symbols.size());
}

// Bits per byte of the bytes taken one by one.
double ByteEntropy(const uint8_t* data, size_t size) {
    std::array<uint32_t, 256> counts{};
    for (size_t k = 0; k < size; ++k) ++counts[data[k]];
    double sum = 0;
    for (uint32_t c : counts)
        if (c) sum += double(c) * std::log2(double(c));
    double n = double(size);
    return size ? std::log2(n) - sum / n : 0.0;
}

// Greedy with lazy evaluation on hash chains.
void EncodeFast(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    TBitWriter writer(out);
    if (size == 0) {
        PutBlock(writer, nullptr, 0);
        writer.Finish();
        return;
    }
    THashChains finder(data, size, FastDepth, FastLongDepth, FastNiceLength);
    std::vector<TSymbol> region;
    region.reserve(std::min(size, RegionBytes) + 1);
    std::vector<size_t> cuts;
    auto literal = [&](size_t pos) { region.push_back({data[pos], 0}); };
    // Positions below this are in the chains.
    size_t entered = 0;
    size_t pos = 0;
    while (pos < size) {
        size_t regionEnd = std::min(size, pos + RegionBytes);
        bool secondLook = ByteEntropy(data + pos, regionEnd - pos) < FastSecondLookBits;
        while (pos < regionEnd) {
            TMatch m = finder.Longest(pos, 0);
            entered = pos + 1;
            if (m.Length < MinMatch) {
                literal(pos++);
                continue;
            }
            // A match one or two bytes on may be longer by more than the literals it costs;
            // then those bytes go out as literals.
            while (m.Length < FastLazyLength) {
                if (pos + 1 < size) {
                    TMatch next = finder.Longest(pos + 1, m.Length);
                    entered = pos + 2;
                    if (next.Length > m.Length) {
                        literal(pos++);
                        m = next;
                        continue;
                    }
                }
                if (secondLook && pos + 2 < size && m.Length > MinMatch) {
                    TMatch next = finder.Longest(pos + 2, m.Length + 1);
                    entered = pos + 3;
                    if (next.Length > m.Length + 1) {
                        literal(pos++);
                        literal(pos++);
                        m = next;
                        continue;
                    }
                }
                break;
            }
            region.push_back({static_cast<uint16_t>(m.Length + MatchSymbolBias),
                              static_cast<uint16_t>(m.Distance - 1)});
            size_t end = pos + m.Length;
            // Deep inside a long match only the long chains learn the positions: other copies of
            // the same bytes serve the short matches.
            size_t all = std::min(end, pos + FastInsertAll);
            for (pos = std::max(entered, pos + 1); pos < all; ++pos) finder.Insert(pos);
            for (; pos < end; ++pos) finder.InsertLong(pos);
        }
        cuts.clear();
        JoinRuns(region, cuts);
        size_t first = 0;
        for (size_t cut : cuts) {
            PutBlock(writer, region.data() + first, cut - first);
            first = cut;
        }
        region.clear();
    }
    writer.Finish();
}

} // namespace

void lha::BuildCodeLengths(const uint32_t* freq, int symbols, uint8_t* lengths) {
    std::fill(lengths, lengths + symbols, 0);
    // Symbols in order of frequency, ties in symbol order: frequency and symbol in one key.
    std::array<uint64_t, CSymbols> order;
    int m = 0;
    for (int s = 0; s < symbols; ++s)
        if (freq[s]) order[m++] = uint64_t(freq[s]) << 16 | static_cast<uint64_t>(s);
    std::sort(order.begin(), order.begin() + m);
    std::array<int, CSymbols> used;
    for (int k = 0; k < m; ++k) used[k] = static_cast<int>(order[k] & 0xffff);

    // Two-queue construction: leaves in order of weight, inner nodes as they are made, which is
    // also in order of weight.
    std::array<uint64_t, 2 * CSymbols> weight;
    std::array<int, 2 * CSymbols> parent;
    for (int k = 0; k < m; ++k) weight[k] = order[k] >> 16;
    int leaf = 0, inner = m;
    for (int next = m; next < 2 * m - 1; ++next) {
        int pair[2];
        for (int& p : pair) {
            if (leaf < m && (inner >= next || weight[leaf] <= weight[inner]))
                p = leaf++;
            else
                p = inner++;
        }
        weight[next] = weight[pair[0]] + weight[pair[1]];
        parent[pair[0]] = parent[pair[1]] = next;
    }
    std::array<int, 2 * CSymbols> depth;
    depth[2 * m - 2] = 0;
    for (int k = 2 * m - 3; k >= 0; --k) depth[k] = depth[parent[k]] + 1;

    // Deeper than 16: cut to 16, then lengthen the rarest symbols that can still grow until the
    // code space is no longer overfull, and shorten the most frequent ones that fit into what
    // is left. The smallest step always fits, so the space fills exactly.
    constexpr uint32_t Full = 1u << MaxCodeLength;
    uint32_t space = 0;
    for (int k = 0; k < m; ++k) {
        depth[k] = std::min(depth[k], MaxCodeLength);
        space += Full >> depth[k];
    }
    while (space > Full) {
        for (int k = 0; k < m; ++k) {
            if (depth[k] < MaxCodeLength) {
                space -= Full >> (depth[k] + 1);
                ++depth[k];
                break;
            }
        }
    }
    while (space < Full) {
        for (int k = m - 1; k >= 0; --k) {
            if (depth[k] > 1 && (Full >> depth[k]) <= Full - space) {
                space += Full >> depth[k];
                --depth[k];
                break;
            }
        }
    }
    for (int k = 0; k < m; ++k) lengths[used[k]] = static_cast<uint8_t>(depth[k]);
}

std::vector<uint8_t> LhaCompress(const uint8_t* data, size_t size, TLhaEffort effort) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EInvalidOperation("Data too large to compress: " + std::to_string(size) + " bytes");
    std::vector<uint8_t> out;
    out.reserve(size / 2 + 64);
    auto n = static_cast<uint32_t>(size);
    for (int k = 0; k < LengthPrefixSize; ++k) out.push_back(static_cast<uint8_t>(n >> (8 * k)));
    if (effort == TLhaEffort::Fast)
        EncodeFast(data, size, out);
    else
        TEncoder(data, size).Encode(out);
    return out;
}
