#pragma once
// Constants of the -lh5- bit stream shared by the decoder, the encoder and their tests; not
// part of the public interface of the codec.
#include <array>
#include <bit>
#include <cstdint>

namespace lha {

constexpr int LengthPrefixSize = 4;
constexpr int DictBits = 13;
constexpr int DictSize = 1 << DictBits;
constexpr int MinMatch = 3;
constexpr int MaxMatch = 256;
// C symbols 0..255 are literals, 256..509 matches of length symbol - 253.
constexpr int CSymbols = 256 + MaxMatch - MinMatch + 1;
constexpr int MatchSymbolBias = 256 - MinMatch;
constexpr int PSymbols = DictBits + 1;
constexpr int TSymbols = 19;
constexpr int CCountBits = 9;
constexpr int PCountBits = 4;
constexpr int TCountBits = 5;
constexpr int BlockCountBits = 16;
constexpr int MaxCodeLength = 16;
// After the T length of symbol 2 a 2-bit count of zero lengths follows.
constexpr int TSpecialPosition = 3;
// Code lengths 0..6 take three bits; 7 is an escape followed by a unary extension.
constexpr int LengthEscape = 7;
// T symbols that stand for runs of zero C lengths: one zero, 3..18 zeros, 20..531 zeros.
constexpr int TZeroOne = 0;
constexpr int TZeroShort = 1;
constexpr int TZeroLong = 2;
constexpr int TZeroShortBits = 4;
constexpr int TZeroShortBase = 3;
constexpr int TZeroLongBits = 9;
constexpr int TZeroLongBase = 20;

// The distance class of a distance value d (distance - 1): 0 for d = 0, else the bit width of d;
// class j > 1 is followed by the j - 1 low bits of d.
inline int DistanceClass(uint32_t d) {
    return static_cast<int>(std::bit_width(d));
}

// The first canonical code of each length, from the code lengths of all symbols: shorter codes
// come first, and within one length the codes go up in symbol order.
inline std::array<uint32_t, MaxCodeLength + 2> FirstCodes(const uint8_t* lengths, int symbols) {
    std::array<uint32_t, MaxCodeLength + 2> next{};
    for (int s = 0; s < symbols; ++s) ++next[lengths[s]];
    uint32_t code = 0;
    next[0] = 0;
    for (int l = 1; l <= MaxCodeLength; ++l) {
        uint32_t count = next[l];
        next[l] = code;
        code = (code + count) << 1;
    }
    return next;
}

// Huffman code lengths for the symbols of nonzero count, none above 16 bits, filling the code
// space exactly. Needs at least two such symbols.
void BuildCodeLengths(const uint32_t* counts, int symbols, uint8_t* lengths);

} // namespace lha
