#pragma once
// The package payload codec: a 4-byte little-endian uncompressed length followed by an
// LHA -lh5- bit stream (LZSS over an 8 KiB window, static Huffman codes per block).
#include "common/Stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Compresses the source's bytes from its position to its end and writes the length prefix
// and the bit stream at the destination's position.
void CompressStream(TStream& source, TStream& destination);

// Reads the length prefix and the bit stream at the source's position and writes exactly the
// announced number of bytes at the destination's position. Raises EDamagedData for a negative
// length or a stream that runs out long before its bytes are produced.
void DecompressStream(TStream& source, TStream& destination);

// The same on memory blocks, for the package store, the tools and the benchmarks.
std::vector<uint8_t> LhaCompress(const uint8_t* data, size_t size);
std::vector<uint8_t> LhaDecompress(const uint8_t* payload, size_t size);
