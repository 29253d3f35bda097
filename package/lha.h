#pragma once
// The package payload codec: a 4-byte little-endian uncompressed length followed by an
// LHA -lh5- bit stream (LZSS over an 8 KiB window, static Huffman codes per block).
//
// Damaged streams decode by the rules of the published -lh5- decoder where those are safe: a
// code-length table that does not fill the code space keeps the code's previous symbol
// mapping (symbol 0 before the first valid table), a match reaching before the start of the
// output copies zero bytes, and a block count of 0 stands for 65536 symbols. Where that
// decoder would run outside its tables, this one raises EDamagedData instead: more lengths
// than a code has symbols, a code length above 16, an n = 0 code whose symbol lies outside its
// alphabet. Bits missing past the end of the input read as zero, up to 32 of them; a stream
// that needs more raises EDamagedData.
#include "common/Stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// How hard the encoder looks for matches. Both give plain -lh5- streams any decoder reads:
// Fast for interactive saves (the editor writes the whole world on every change), Best for
// packages built once and shipped (pack, export, the generator).
enum class TLhaEffort { Fast, Best };

// Compresses the source's bytes from its position to its end and writes the length prefix
// and the bit stream at the destination's position.
void CompressStream(TStream& source, TStream& destination,
                    TLhaEffort effort = TLhaEffort::Best);

// Reads the length prefix and the bit stream at the source's position and writes exactly the
// announced number of bytes at the destination's position. Raises EDamagedData for a negative
// length or a stream that runs out long before its bytes are produced. The source is left
// after the last byte the bit stream used.
void DecompressStream(TStream& source, TStream& destination);

// The same on memory blocks, for the package store, the tools and the benchmarks.
std::vector<uint8_t> LhaCompress(const uint8_t* data, size_t size,
                                 TLhaEffort effort = TLhaEffort::Best);
// A stream announcing more than limit bytes raises EDamagedData before anything is allocated.
std::vector<uint8_t> LhaDecompress(const uint8_t* payload, size_t size,
                                   int64_t limit = INT32_MAX);
