#include "package/lha.h"

#include "common/Errors.h"
#include "package/lhaFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

using namespace lha;

namespace {

// A stream that ran dry may still be decoded from zero bits, as other -lh5- readers do, but
// only this far: no legitimate stream needs more than a few padding bits past its last byte,
// and the limit keeps a few hostile bytes from spinning out gigabytes.
constexpr int64_t MaxBitsPastEnd = 32;
// The output buffer grows as it fills; a stream cannot make us allocate its announced size
// before it has produced the bytes.
constexpr size_t InitialOutput = size_t(1) << 20;
// Match copies move 16 bytes at a time and may write this far past the match.
constexpr size_t CopySlack = 16;

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// Most significant bit first. Buf holds Count valid bits at its top; bits below them are
// either zero or the true next bits of the input.
class TBitReader {
public:
    TBitReader(const uint8_t* data, size_t size) : Begin(data), Cur(data), End(data + size) {}

    // Afterwards at least 56 bits are in the buffer.
    void Refill() {
        if (CanRefillFast())
            RefillFast();
        else
            RefillNearEnd();
    }
    bool CanRefillFast() const { return End - Cur >= 8; }
    bool CanRefillTwice() const { return End - Cur >= 16; }
    void RefillFast() {
        Buf |= LoadBigEndian64(Cur) >> Count;
        Cur += (63 - Count) >> 3;
        Count |= 56;
    }
    // The next n bits (0..32) without consuming them.
    uint32_t Peek(int n) const { return static_cast<uint32_t>((Buf >> 1) >> (63 - n)); }
    void Skip(int n) {
        Buf <<= n;
        Count -= n;
    }
    uint32_t Get(int n) {
        if (Count < n) Refill();
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    uint64_t Window() const { return Buf; }

    int64_t BitsPastEnd() const {
        int64_t consumed = (Cur - Begin + PadBytes) * 8 - Count;
        return consumed - (End - Begin) * 8;
    }
    // Bytes of input the bits consumed so far have touched.
    size_t BytesUsed() const {
        int64_t consumed = (Cur - Begin + PadBytes) * 8 - Count;
        return static_cast<size_t>(std::min<int64_t>((consumed + 7) / 8, End - Begin));
    }

private:
    // Past the end the reader supplies zero bytes; the decoder checks how many it used.
    void RefillNearEnd() {
        while (Count <= 56) {
            uint64_t b = 0;
            if (Cur < End)
                b = *Cur++;
            else
                ++PadBytes;
            Buf |= b << (56 - Count);
            Count += 8;
        }
    }

    const uint8_t* Begin;
    const uint8_t* Cur;
    const uint8_t* End;
    uint64_t Buf = 0;
    int Count = 0;
    int64_t PadBytes = 0;
};

// A Huffman decoding table: a root table indexed by the top RootBits bits of the window and,
// for longer codes, subtables indexed by the bits after them up to the 16th. An entry holds the
// symbol and the number of bits to consume, or the offset of a subtable.
//
// A length table that does not fill the code space leaves the symbol mapping as it was, as the
// published decoder does (from the code's previous block, or symbol 0 everywhere before the
// first valid one), while the bits consumed for a symbol follow the newly sent lengths.
template <int Symbols, int RootBits> class TDecodeTable {
public:
    static constexpr int SubBits = MaxCodeLength - RootBits;
    static constexpr uint32_t SubFlag = 0x80000000u;

    // Symbol 0 everywhere, consuming no bits. Subtables are only read once a valid code has
    // built them, so only the root needs clearing.
    TDecodeTable() { std::fill_n(Entries.begin(), 1 << RootBits, 0); }

    uint32_t Decode(TBitReader& in) const {
        uint32_t e = Entries[in.Peek(RootBits) & ((1u << RootBits) - 1)];
        if (e & SubFlag) {
            uint32_t low = static_cast<uint32_t>(in.Window() >> (64 - MaxCodeLength));
            e = Entries[((e & 0xffff) + (low & ((1u << SubBits) - 1))) & (TableSize - 1)];
        }
        in.Skip(static_cast<int>(e >> 16));
        return e & 0xffff;
    }

    // Every symbol decodes to v without consuming bits.
    void SetSingle(int v) {
        MapSingle = true;
        MapSymbol = v;
        std::fill_n(Entries.begin(), 1 << RootBits, static_cast<uint32_t>(v));
    }

    // Takes the lengths sent for a block (each 0..16).
    void SetLengths(const uint8_t* lengths) {
        uint64_t space = 0;
        for (int s = 0; s < Symbols; ++s)
            if (lengths[s]) space += uint64_t(1) << (MaxCodeLength - lengths[s]);
        if (space == uint64_t(1) << MaxCodeLength) {
            MapSingle = false;
            std::copy(lengths, lengths + Symbols, MapLengths.begin());
        }
        Build(lengths);
    }

private:
    void Build(const uint8_t* consume) {
        if (MapSingle) {
            std::fill_n(Entries.begin(), 1 << RootBits,
                        static_cast<uint32_t>(MapSymbol) | uint32_t(consume[MapSymbol]) << 16);
            return;
        }
        std::array<uint32_t, MaxCodeLength + 2> next = FirstCodes(MapLengths.data(), Symbols);
        std::fill(Entries.begin(), Entries.begin() + (1 << RootBits), 0);
        uint32_t subEnd = 1u << RootBits;
        for (int s = 0; s < Symbols; ++s) {
            int l = MapLengths[s];
            if (l == 0) continue;
            uint32_t c = next[l]++;
            uint32_t entry = static_cast<uint32_t>(s) | uint32_t(consume[s]) << 16;
            if (l <= RootBits) {
                uint32_t first = c << (RootBits - l);
                std::fill_n(Entries.begin() + first, 1u << (RootBits - l), entry);
                continue;
            }
            uint32_t& root = Entries[c >> (l - RootBits)];
            if (!(root & SubFlag)) {
                root = SubFlag | subEnd;
                subEnd += 1u << SubBits;
            }
            uint32_t first = (root & 0xffff) + ((c << (MaxCodeLength - l)) & ((1u << SubBits) - 1));
            std::fill_n(Entries.begin() + first, 1u << (MaxCodeLength - l), entry);
        }
    }

    // A root entry with longer codes below it has at least two of them, as the code is complete,
    // so there are at most Symbols / 2 subtables. The size is a power of two so that masking
    // an index shows that it stays inside.
    static constexpr size_t TableSize =
        std::bit_ceil((size_t(1) << RootBits) + (Symbols / 2) * (size_t(1) << SubBits));
    std::array<uint32_t, TableSize> Entries;
    std::array<uint8_t, Symbols> MapLengths{};
    bool MapSingle = true;
    int MapSymbol = 0;
};

class TDecoder {
public:
    TDecoder(const uint8_t* data, size_t size) : In(data, size) {}

    std::vector<uint8_t> Run(size_t n);
    size_t BytesUsed() const { return In.BytesUsed(); }

private:
    size_t Symbol(TBitReader& in, uint8_t* out, size_t o, size_t n) const;
    size_t Match(TBitReader& in, uint8_t* out, size_t o, size_t n, uint32_t c) const;
    size_t FastSymbols(uint8_t* out, size_t o, size_t limit, size_t n);
    void CheckEnd(size_t o, size_t n) const;
    [[noreturn]] void Damaged(const std::string& what) const;
    void ReadBlockHead();
    void ReadPtLengths(int countBits, int special, uint8_t* lengths, int symbols, int& single);
    void ReadTCode();
    void ReadCCode();
    void ReadPCode();

    TBitReader In;
    TDecodeTable<TSymbols, 8> T;
    TDecodeTable<CSymbols, 12> C;
    TDecodeTable<PSymbols, 8> P;
    uint32_t BlockLeft = 0;
    // Output offset of the block whose head is being read, for error messages.
    size_t HeadAt = 0;
};

void TDecoder::Damaged(const std::string& what) const {
    throw EDamagedData("Damaged compressed data: " + what + " in the block at output byte " +
                       std::to_string(HeadAt));
}

void TDecoder::CheckEnd(size_t o, size_t n) const {
    if (In.BitsPastEnd() > MaxBitsPastEnd)
        throw EDamagedData("Compressed data ends early: " + std::to_string(o) + " of " +
                           std::to_string(n) + " bytes decoded when the stream ran out");
}

// Lengths of the T or P code: 3 bits each, 7 extended by a unary count of further 1 bits.
// Returns through single the symbol of the n = 0 form, or -1.
void TDecoder::ReadPtLengths(int countBits, int special, uint8_t* lengths, int symbols,
                             int& single) {
    single = -1;
    int n = static_cast<int>(In.Get(countBits));
    if (n == 0) {
        single = static_cast<int>(In.Get(countBits));
        if (single >= symbols)
            Damaged("single symbol " + std::to_string(single) + " of " + std::to_string(symbols));
        return;
    }
    if (n > symbols)
        Damaged(std::to_string(n) + " code lengths for " + std::to_string(symbols) + " symbols");
    std::fill(lengths, lengths + symbols, 0);
    int i = 0;
    while (i < n) {
        In.Refill();
        int len = static_cast<int>(In.Peek(3));
        if (len == LengthEscape) {
            // The 13 bits after the escape, left-aligned in 16 with zero bits below.
            auto rest = static_cast<uint16_t>(In.Peek(16) << 3);
            len += std::countl_one(rest);
            if (len > MaxCodeLength) Damaged("code length above 16");
            In.Skip(len - 3);
        } else {
            In.Skip(3);
        }
        lengths[i++] = static_cast<uint8_t>(len);
        if (i == special) {
            int zeros = static_cast<int>(In.Get(2));
            // At most position 6, inside the table: the zeros are there already.
            i += zeros;
        }
    }
}

void TDecoder::ReadTCode() {
    std::array<uint8_t, TSymbols> lengths;
    int single;
    ReadPtLengths(TCountBits, TSpecialPosition, lengths.data(), TSymbols, single);
    if (single >= 0)
        T.SetSingle(single);
    else
        T.SetLengths(lengths.data());
}

void TDecoder::ReadPCode() {
    std::array<uint8_t, PSymbols> lengths;
    int single;
    ReadPtLengths(PCountBits, -1, lengths.data(), PSymbols, single);
    if (single >= 0)
        P.SetSingle(single);
    else
        P.SetLengths(lengths.data());
}

void TDecoder::ReadCCode() {
    int n = static_cast<int>(In.Get(CCountBits));
    if (n == 0) {
        int v = static_cast<int>(In.Get(CCountBits));
        if (v >= CSymbols) Damaged("single C symbol " + std::to_string(v));
        C.SetSingle(v);
        return;
    }
    if (n > CSymbols) Damaged(std::to_string(n) + " C code lengths");
    std::array<uint8_t, CSymbols> lengths{};
    int i = 0;
    while (i < n) {
        In.Refill();
        int t = static_cast<int>(T.Decode(In));
        if (t == TZeroOne) {
            ++i;
        } else if (t == TZeroShort) {
            i += static_cast<int>(In.Get(TZeroShortBits)) + TZeroShortBase;
        } else if (t == TZeroLong) {
            i += static_cast<int>(In.Get(TZeroLongBits)) + TZeroLongBase;
        } else {
            lengths[i++] = static_cast<uint8_t>(t - 2);
        }
    }
    // A run of zeros may overshoot the count; the lengths past it are zero anyway.
    C.SetLengths(lengths.data());
}

void TDecoder::ReadBlockHead() {
    uint32_t s = In.Get(BlockCountBits);
    // The count is a 16-bit counter decreased after the head is read: 0 stands for 65536.
    BlockLeft = s == 0 ? 65536 : s;
    ReadTCode();
    ReadCCode();
    ReadPCode();
}

// Decodes one C symbol (and its distance) into out at o; returns the new output size. Needs 44
// bits in the reader and room for a whole match plus the copy slack after o.
inline size_t TDecoder::Symbol(TBitReader& in, uint8_t* out, size_t o, size_t n) const {
    uint32_t c = C.Decode(in);
    if (c < 256) {
        out[o] = static_cast<uint8_t>(c);
        return o + 1;
    }
    return Match(in, out, o, n, c);
}

// The match of C symbol c: its distance from the P code, then the copy. Needs 28 bits in the
// reader.
inline size_t TDecoder::Match(TBitReader& in, uint8_t* out, size_t o, size_t n, uint32_t c) const {
    size_t len = std::min<size_t>(c - MatchSymbolBias, n - o);
    uint32_t j = P.Decode(in);
    uint32_t d = j;
    if (j > 1) {
        d = (1u << (j - 1)) | in.Peek(static_cast<int>(j - 1));
        in.Skip(static_cast<int>(j - 1));
    }
    size_t dist = d + 1;
    uint8_t* dst = out + o;
    if (dist > o) {
        // Before the start of the output the dictionary holds zero bytes.
        size_t zeros = std::min(dist - o, len);
        std::memset(dst, 0, zeros);
        for (size_t k = o + zeros; k < o + len; ++k) out[k] = out[k - dist];
        return o + len;
    }
    const uint8_t* src = dst - dist;
    // Overlapping copies repeat the bytes just written, so a chunk may only reach as far back
    // as the distance; the last chunk may write up to 15 bytes past the match.
    if (dist >= 16) {
        for (size_t k = 0; k < len; k += 16) std::memcpy(dst + k, src + k, 16);
    } else if (dist == 1) {
        std::memset(dst, *src, len);
    } else if (dist >= 8) {
        for (size_t k = 0; k < len; k += 8) std::memcpy(dst + k, src + k, 8);
    } else {
        for (size_t k = 0; k < len; ++k) dst[k] = src[k];
    }
    return o + len;
}

// The inner loop, with the bit reader in registers: it runs while the block lasts, at least
// sixteen input bytes remain and the output has room for a whole match.
size_t TDecoder::FastSymbols(uint8_t* out, size_t o, size_t limit, size_t n) {
    TBitReader in = In;
    uint32_t left = BlockLeft;
    while (left > 0 && o < limit && in.CanRefillTwice()) {
        in.RefillFast();
        --left;
        uint32_t c = C.Decode(in);
        if (c < 256) {
            // A literal leaves at least 40 bits: enough for a second C symbol, and after a
            // second refill for its match.
            out[o++] = static_cast<uint8_t>(c);
            if (left == 0 || o >= limit) continue;
            --left;
            c = C.Decode(in);
            if (c < 256) {
                out[o++] = static_cast<uint8_t>(c);
                continue;
            }
            in.RefillFast();
        }
        o = Match(in, out, o, n, c);
    }
    In = in;
    BlockLeft = left;
    return o;
}

std::vector<uint8_t> TDecoder::Run(size_t n) {
    std::vector<uint8_t> out;
    if (n == 0) return out;
    constexpr size_t Room = MaxMatch + CopySlack;
    out.resize(std::min(n, InitialOutput) + Room);
    size_t o = 0;
    while (o < n) {
        if (out.size() - o < Room) out.resize(std::min(n, 2 * out.size()) + Room);
        if (BlockLeft == 0) {
            HeadAt = o;
            ReadBlockHead();
            CheckEnd(o, n);
        }
        o = FastSymbols(out.data(), o, std::min(n, out.size() - Room), n);
        if (o >= n || BlockLeft == 0 || out.size() - o < Room) continue;
        // Near the end of the input: one symbol at a time, reading zero bits past the end.
        In.Refill();
        --BlockLeft;
        o = Symbol(In, out.data(), o, n);
        CheckEnd(o, n);
    }
    CheckEnd(o, n);
    out.resize(n);
    return out;
}

std::vector<uint8_t> Decompress(const uint8_t* payload, size_t size, size_t& used,
                                int64_t limit = INT32_MAX) {
    if (size < LengthPrefixSize)
        throw EDamagedData("Compressed data ends early: no length prefix (" + std::to_string(size) +
                           " bytes)");
    uint32_t raw = uint32_t(payload[0]) | uint32_t(payload[1]) << 8 | uint32_t(payload[2]) << 16 |
                   uint32_t(payload[3]) << 24;
    auto n = static_cast<int32_t>(raw);
    if (n < 0) throw EDamagedData("Damaged compressed data: negative length " + std::to_string(n));
    if (n > limit)
        throw EDamagedData("Compressed data announces " + std::to_string(n) +
                           " bytes, more than the limit of " + std::to_string(limit));
    TDecoder decoder(payload + LengthPrefixSize, size - LengthPrefixSize);
    std::vector<uint8_t> out = decoder.Run(static_cast<size_t>(n));
    used = LengthPrefixSize + (n == 0 ? 0 : decoder.BytesUsed());
    return out;
}

std::vector<uint8_t> ReadRest(TStream& source) {
    int64_t rest = source.Size() - source.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(rest, 0)));
    if (!bytes.empty()) source.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

} // namespace

std::vector<uint8_t> LhaDecompress(const uint8_t* payload, size_t size, int64_t limit) {
    size_t used;
    return Decompress(payload, size, used, limit);
}

void CompressStream(TStream& source, TStream& destination, TLhaEffort effort) {
    std::vector<uint8_t> in = ReadRest(source);
    std::vector<uint8_t> out = LhaCompress(in.data(), in.size(), effort);
    destination.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

void DecompressStream(TStream& source, TStream& destination) {
    int64_t start = source.Position();
    std::vector<uint8_t> in = ReadRest(source);
    size_t used;
    std::vector<uint8_t> out = Decompress(in.data(), in.size(), used);
    source.SetPosition(start + static_cast<int64_t>(used));
    destination.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}
