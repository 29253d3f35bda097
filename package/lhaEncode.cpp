// The -lh5- encoder. Any parse of the input into literals and matches gives a stream every
// -lh5- reader decodes, so this one spends its effort on size: a binary-tree match finder that
// reports the nearest match of every length, and a shortest-path parse of each block priced
// with the Huffman code lengths that the previous parse of the same block produced.
#include "package/lha.h"

#include "common/Errors.h"
#include "package/lhaFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>

using namespace lha;

namespace {

// Input bytes per block. A block can hold no more symbols than it has bytes, so the 16-bit
// symbol count never overflows; large blocks spread the cost of the code tables.
constexpr size_t BlockBytes = 32768;
// Nodes of the match tree, more than the window so that a node 8192 bytes back survives.
constexpr int TreeSize = 2 * DictSize;
// Tree nodes visited per position: enough to find nearly every match in an 8 KiB window.
constexpr int MaxSearchDepth = 64;
// A match at least this long is taken as it stands; the positions it covers are only entered
// into the tree, which keeps long runs cheap.
constexpr int NiceLength = 128;
// Parses of a block priced with the codes of the parse before.
constexpr int ParsePasses = 3;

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

class TBitWriter {
public:
    explicit TBitWriter(std::vector<uint8_t>& out) : Out(out) {}
    // n is at most 32.
    void Put(int n, uint32_t v) {
        Acc = (Acc << n) | v;
        Bits += n;
        while (Bits >= 8) {
            Bits -= 8;
            Out.push_back(static_cast<uint8_t>(Acc >> Bits));
        }
    }
    // The closing 7 zero bits put the last symbol's bits into whole bytes; what is left of the
    // last partial byte is dropped.
    void Finish() { Put(7, 0); }

private:
    std::vector<uint8_t>& Out;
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

// Code lengths for the symbols of nonzero frequency, none above 16, filling the code space
// exactly. Needs at least two such symbols.
void BuildCodeLengths(const uint32_t* freq, int symbols, uint8_t* lengths) {
    std::fill(lengths, lengths + symbols, 0);
    std::vector<int> used;
    for (int s = 0; s < symbols; ++s)
        if (freq[s]) used.push_back(s);
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freq[a] < freq[b]; });
    const int m = static_cast<int>(used.size());

    // Two-queue construction: leaves in order of weight, inner nodes as they are made, which is
    // also in order of weight.
    std::vector<uint64_t> weight(2 * m);
    std::vector<int> parent(2 * m);
    for (int k = 0; k < m; ++k) weight[k] = freq[used[k]];
    int leaf = 0, inner = m;
    for (int next = m; next < 2 * m - 1; ++next) {
        int pair[2];
        for (int& p : pair) {
            if (leaf < m && (inner >= next || weight[leaf] <= weight[inner])) p = leaf++;
            else p = inner++;
        }
        weight[next] = weight[pair[0]] + weight[pair[1]];
        parent[pair[0]] = parent[pair[1]] = next;
    }
    std::vector<int> depth(2 * m - 1, 0);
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

// Canonical codes: shorter codes first, in symbol order within one length.
void MakeCodes(const uint8_t* lengths, int symbols, uint16_t* codes) {
    std::array<uint32_t, MaxCodeLength + 2> next{};
    for (int s = 0; s < symbols; ++s) ++next[lengths[s]];
    uint32_t code = 0;
    next[0] = 0;
    for (int l = 1; l <= MaxCodeLength; ++l) {
        uint32_t count = next[l];
        next[l] = code;
        code = (code + count) << 1;
    }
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

// Visits the runs of zero C lengths the way the T code sends them.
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
        if (len < LengthEscape) out.Put(3, static_cast<uint32_t>(len));
        else out.Put(len - 3, (1u << (len - 3)) - 2);
        if (i == special) {
            int zeros = 0;
            while (zeros < 3 && i < n && code.Lengths[i] == 0) ++i, ++zeros;
            out.Put(2, static_cast<uint32_t>(zeros));
        }
    }
}

template <class Sink> void PutBlock(Sink& out, const TSymbol* symbols, size_t count) {
    TBlockStats stats;
    stats.Add(symbols, count);
    TCode<CSymbols> c;
    TCode<PSymbols> p;
    c.Build(stats.C.data());
    p.Build(stats.P.data());

    out.Put(BlockCountBits, static_cast<uint32_t>(count));
    if (c.Single >= 0) {
        // No C lengths to send, so the T code is the n = 0 form with symbol 0.
        out.Put(TCountBits, 0);
        out.Put(TCountBits, 0);
        out.Put(CCountBits, 0);
        out.Put(CCountBits, static_cast<uint32_t>(c.Single));
    } else {
        int n = c.SentCount();
        std::array<uint32_t, TSymbols> tfreq{};
        ForEachCLengthSymbol(c.Lengths.data(), n, [&](int t, int, int) { ++tfreq[t]; });
        TCode<TSymbols> t;
        t.Build(tfreq.data());
        PutPtCode(out, t, TCountBits, TSpecialPosition);
        out.Put(CCountBits, static_cast<uint32_t>(n));
        ForEachCLengthSymbol(c.Lengths.data(), n, [&](int sym, int bits, int value) {
            t.Put(out, sym);
            if (bits) out.Put(bits, static_cast<uint32_t>(value));
        });
    }
    PutPtCode(out, p, PCountBits, -1);

    for (size_t k = 0; k < count; ++k) {
        const TSymbol& s = symbols[k];
        c.Put(out, s.C);
        if (s.C < 256) continue;
        int j = DistanceClass(s.D);
        p.Put(out, j);
        if (j > 1) out.Put(j - 1, s.D & ((1u << (j - 1)) - 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Match finder

// A binary search tree of the window's strings, rooted at the newest position of each hash of
// three bytes and kept in order of age along every path, so the nodes met on the way down get
// older and the first to reach a given length is the nearest one with that length.
class TMatchFinder {
public:
    TMatchFinder(const uint8_t* data, size_t size) : Data(data), Size(size) {
        HashBits = std::clamp(static_cast<int>(std::bit_width(size)), 10, 16);
        Head.assign(size_t(1) << HashBits, -1);
        Tree.assign(2 * TreeSize, -1);
    }

    // Enters position pos (every position in order) and writes the matches found there to out
    // in order of increasing length; returns their number.
    int Find(size_t pos, TMatch* out) { return Search(pos, out); }
    void Skip(size_t pos) { Search(pos, nullptr); }

private:
    int Search(size_t pos, TMatch* out) {
        size_t limit = std::min<size_t>(MaxMatch, Size - pos);
        if (limit < MinMatch) return 0;
        const uint8_t* cur = Data + pos;
        uint32_t key = uint32_t(cur[0]) << 16 | uint32_t(cur[1]) << 8 | cur[2];
        uint32_t h = (key * 2654435761u) >> (32 - HashBits);
        int32_t cand = Head[h];
        Head[h] = static_cast<int32_t>(pos);
        int32_t* smaller = &Tree[2 * (pos & (TreeSize - 1))];
        int32_t* larger = smaller + 1;
        size_t lenSmaller = 0, lenLarger = 0, best = MinMatch - 1;
        int found = 0;
        for (int depth = MaxSearchDepth;; --depth) {
            if (cand < 0 || pos - static_cast<size_t>(cand) > DictSize || depth == 0) {
                *smaller = *larger = -1;
                break;
            }
            int32_t* pair = &Tree[2 * (static_cast<size_t>(cand) & (TreeSize - 1))];
            const uint8_t* old = Data + cand;
            size_t len = std::min(lenSmaller, lenLarger);
            if (old[len] == cur[len]) {
                while (++len < limit && old[len] == cur[len]) {}
                if (len > best) {
                    best = len;
                    if (out)
                        out[found++] = {static_cast<uint16_t>(len),
                                        static_cast<uint16_t>(pos - static_cast<size_t>(cand))};
                    if (len == limit) {
                        // The old string equals the new one as far as we look: the new node
                        // takes its place and its subtrees.
                        *smaller = pair[0];
                        *larger = pair[1];
                        break;
                    }
                }
            }
            if (old[len] < cur[len]) {
                *smaller = cand;
                smaller = pair + 1;
                cand = *smaller;
                lenSmaller = len;
            } else {
                *larger = cand;
                larger = pair;
                cand = *larger;
                lenLarger = len;
            }
        }
        return found;
    }

    const uint8_t* Data;
    size_t Size;
    int HashBits;
    std::vector<int32_t> Head;
    std::vector<int32_t> Tree;
};

// ---------------------------------------------------------------------------------------------
// Parsing

// Bits for each choice the parser can make, from the code lengths of a previous parse.
struct TPrices {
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
        for (int j = 0; j < PSymbols; ++j) Distance[j] = pbits[j] + (j > 1 ? j - 1 : 0);
    }

private:
    // A symbol the previous parse did not use costs a little more than the longest code, as it
    // would get one of the longest codes if it came in.
    template <int Symbols> static void Fill(const TCode<Symbols>& code, const uint32_t* freq,
                                            uint32_t* bits) {
        uint32_t total = std::accumulate(freq, freq + Symbols, 0u);
        uint32_t longest = *std::max_element(code.Lengths.begin(), code.Lengths.end());
        uint32_t unused = std::max<uint32_t>(longest + 1, std::bit_width(total) + 1);
        for (int s = 0; s < Symbols; ++s) bits[s] = freq[s] ? code.Lengths[s] : unused;
    }
};

class TEncoder {
public:
    TEncoder(const uint8_t* data, size_t size) : Data(data), Size(size), Finder(data, size) {}

    void Encode(std::vector<uint8_t>& out);

private:
    void FindMatches(size_t base, size_t n);
    void LazyParse(size_t base, size_t n, std::vector<TSymbol>& out) const;
    void OptimalParse(size_t base, size_t n, const TPrices& prices, std::vector<TSymbol>& out);

    const uint8_t* Data;
    size_t Size;
    TMatchFinder Finder;
    // Matches of the block's positions: those of position i are Matches[First[i]..First[i+1]).
    std::vector<TMatch> Matches;
    std::vector<uint32_t> First;
    // Positions inside a long match: their one match is the rest of it, taken whole or not.
    std::vector<uint8_t> Covered;
    struct TStep {
        uint32_t Cost;
        uint16_t Length;
        uint16_t Distance;
    };
    std::vector<TStep> Steps;
};

void TEncoder::FindMatches(size_t base, size_t n) {
    Matches.clear();
    First.assign(n + 1, 0);
    Covered.assign(n, 0);
    std::array<TMatch, MaxMatch> found;
    size_t coverEnd = 0;
    TMatch cover{};
    for (size_t i = 0; i < n; ++i) {
        size_t pos = base + i;
        First[i] = static_cast<uint32_t>(Matches.size());
        if (pos < coverEnd) {
            Finder.Skip(pos);
            size_t left = coverEnd - pos;
            if (left >= MinMatch) {
                Matches.push_back({static_cast<uint16_t>(left), cover.Distance});
                Covered[i] = 1;
            }
            continue;
        }
        int count = Finder.Find(pos, found.data());
        Matches.insert(Matches.end(), found.begin(), found.begin() + count);
        if (count > 0 && found[count - 1].Length >= NiceLength) {
            cover = found[count - 1];
            coverEnd = pos + cover.Length;
        }
    }
    First[n] = static_cast<uint32_t>(Matches.size());
}

// Greedy with one step of lazy evaluation, only to give the first optimal parse its prices.
void TEncoder::LazyParse(size_t base, size_t n, std::vector<TSymbol>& out) const {
    out.clear();
    auto longest = [&](size_t i) -> TMatch {
        if (i >= n || First[i] == First[i + 1]) return {0, 0};
        TMatch m = Matches[First[i + 1] - 1];
        m.Length = static_cast<uint16_t>(std::min<size_t>(m.Length, n - i));
        return m;
    };
    size_t i = 0;
    while (i < n) {
        TMatch m = longest(i);
        if (m.Length < MinMatch || longest(i + 1).Length > m.Length) {
            out.push_back({Data[base + i], 0});
            ++i;
            continue;
        }
        out.push_back({static_cast<uint16_t>(m.Length + MatchSymbolBias),
                       static_cast<uint16_t>(m.Distance - 1)});
        i += m.Length;
    }
}

// The cheapest way through the block under the given prices, by dynamic programming over the
// positions: each position is reached by a literal or by a match of any length up to the
// longest found, at the nearest distance that has that length.
void TEncoder::OptimalParse(size_t base, size_t n, const TPrices& prices,
                            std::vector<TSymbol>& out) {
    constexpr uint32_t Unreached = std::numeric_limits<uint32_t>::max();
    Steps.assign(n + 1, {Unreached, 0, 0});
    Steps[0].Cost = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t here = Steps[i].Cost;
        uint32_t lit = here + prices.C[Data[base + i]];
        if (lit < Steps[i + 1].Cost) Steps[i + 1] = {lit, 1, 0};
        size_t left = n - i;
        size_t prev = MinMatch - 1;
        for (uint32_t k = First[i]; k < First[i + 1] && prev < left; ++k) {
            TMatch m = Matches[k];
            size_t top = std::min<size_t>(m.Length, left);
            uint32_t matchCost = here + prices.Distance[DistanceClass(m.Distance - 1u)];
            size_t from = Covered[i] ? top : prev + 1;
            for (size_t len = from; len <= top; ++len) {
                uint32_t cost = matchCost + prices.C[len + MatchSymbolBias];
                if (cost < Steps[i + len].Cost)
                    Steps[i + len] = {cost, static_cast<uint16_t>(len), m.Distance};
            }
            prev = top;
        }
    }
    out.clear();
    for (size_t i = n; i > 0; i -= Steps[i].Length) {
        const TStep& s = Steps[i];
        if (s.Length == 1) out.push_back({Data[base + i - 1], 0});
        else out.push_back({static_cast<uint16_t>(s.Length + MatchSymbolBias),
                            static_cast<uint16_t>(s.Distance - 1)});
    }
    std::reverse(out.begin(), out.end());
}

void TEncoder::Encode(std::vector<uint8_t>& out) {
    TBitWriter writer(out);
    if (Size == 0) {
        PutBlock(writer, nullptr, 0);
        writer.Finish();
        return;
    }
    std::vector<TSymbol> best, trial;
    for (size_t base = 0; base < Size; base += BlockBytes) {
        size_t n = std::min(BlockBytes, Size - base);
        FindMatches(base, n);
        LazyParse(base, n, best);
        TBitCounter bestBits;
        PutBlock(bestBits, best.data(), best.size());
        TBlockStats stats;
        stats.Add(best.data(), best.size());
        for (int pass = 0; pass < ParsePasses; ++pass) {
            TPrices prices;
            prices.From(stats);
            OptimalParse(base, n, prices, trial);
            TBitCounter bits;
            PutBlock(bits, trial.data(), trial.size());
            stats = {};
            stats.Add(trial.data(), trial.size());
            if (bits.Bits < bestBits.Bits) {
                bestBits = bits;
                best.swap(trial);
            }
        }
        PutBlock(writer, best.data(), best.size());
    }
    writer.Finish();
}

} // namespace

std::vector<uint8_t> LhaCompress(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EInvalidOperation("Data too large to compress: " + std::to_string(size) + " bytes");
    std::vector<uint8_t> out;
    out.reserve(size / 2 + 64);
    auto n = static_cast<uint32_t>(size);
    for (int k = 0; k < LengthPrefixSize; ++k) out.push_back(static_cast<uint8_t>(n >> (8 * k)));
    TEncoder(data, size).Encode(out);
    return out;
}
