#pragma once
// Test support: just enough of the LHA archive format to hand -lh5- data to other LHA tools
// and to take it from them. Header levels 0, 1 and 2 are read; 0 and 2 are written.
#include <cstdint>
#include <string>
#include <vector>

struct TLhaMember {
    std::string Method; // "-lh5-", "-lh0-", ...
    int Level = 0;
    std::string Name;
    uint32_t OriginalSize = 0;
    uint16_t Crc = 0; // CRC-16 of the original data
    std::vector<uint8_t> Packed;
};

// The CRC-16 of LHA archives (polynomial 0x8005 bit-reversed, initial value 0).
uint16_t LhaCrc16(const uint8_t* data, size_t size);

// The members of an archive; raises std::runtime_error on a header it cannot follow.
std::vector<TLhaMember> ReadLhaArchive(const std::vector<uint8_t>& archive);

// An archive of one -lh5- member holding packed (the bit stream without the codec's 4-byte
// length prefix) for original, with header level 0 or 2.
std::vector<uint8_t> WriteLhaArchive(const std::string& name, const std::vector<uint8_t>& original,
                                     const std::vector<uint8_t>& packed, int level);
