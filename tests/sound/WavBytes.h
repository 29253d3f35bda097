#pragma once
// Building WAV files in tests: chunks, a PCM format body, and chunks inserted into files that
// another program wrote.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

inline void PutLE(TBytes& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline uint32_t GetU32(const TBytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A chunk: id, size (the body's unless given), body, and a pad byte after an odd body.
inline TBytes Chunk(const char* id, const TBytes& body, int64_t size = -1) {
    TBytes b(id, id + 4);
    PutLE(b, size >= 0 ? static_cast<uint32_t>(size) : static_cast<uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);
    return b;
}

// The 16-byte body of a "fmt " chunk.
inline TBytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    TBytes b;
    PutLE(b, tag, 2);
    PutLE(b, channels, 2);
    PutLE(b, rate, 4);
    PutLE(b, rate * channels * bits / 8, 4);
    PutLE(b, channels * bits / 8, 2);
    PutLE(b, bits, 2);
    return b;
}

// A "smpl" body: the 36-byte sampler header with its loop count, and one 24-byte loop.
inline TBytes Smpl(uint32_t loops) {
    TBytes b(28, 0);
    PutLE(b, loops, 4);
    PutLE(b, 0, 4);
    b.resize(b.size() + 24, 0);
    return b;
}

// "RIFF", the size (of what follows unless given), "WAVE", the chunks.
inline TBytes Riff(const std::vector<TBytes>& chunks, int64_t size = -1) {
    TBytes body{'W', 'A', 'V', 'E'};
    for (const TBytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    TBytes b{'R', 'I', 'F', 'F'};
    PutLE(b, size >= 0 ? static_cast<uint32_t>(size) : static_cast<uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The offset of the first chunk with this id in a RIFF file, or 0.
inline size_t FindChunk(const TBytes& wav, const char* id) {
    for (size_t pos = 12; pos + 8 <= wav.size();) {
        if (std::memcmp(&wav[pos], id, 4) == 0) return pos;
        uint32_t size = GetU32(wav, pos + 4);
        pos += 8 + size + (size & 1u);
    }
    return 0;
}

// Inserts a chunk at byte offset at and mends the RIFF size.
inline TBytes InsertChunk(TBytes wav, size_t at, const TBytes& chunk) {
    wav.insert(wav.begin() + static_cast<ptrdiff_t>(at), chunk.begin(), chunk.end());
    uint32_t size = GetU32(wav, 4) + static_cast<uint32_t>(chunk.size());
    for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return wav;
}
