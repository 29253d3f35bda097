#include "tests/package/LhaArchive.h"

#include "common/ByteOrder.h"

#include <stdexcept>

namespace {

// Field offsets shared by all header levels.
constexpr size_t MethodOffset = 2;
constexpr size_t MethodSize = 5;
constexpr size_t PackedSizeOffset = 7;
constexpr size_t OriginalSizeOffset = 11;
constexpr size_t LevelOffset = 20;
// Levels 0 and 1: name length and name; level 2: the CRC and then the extended headers.
constexpr size_t NameLengthOffset = 21;
constexpr size_t Level2CrcOffset = 21;
constexpr size_t Level2FixedSize = 26;
constexpr uint8_t ExtHeaderCrc = 0x00;
constexpr uint8_t ExtFileName = 0x01;
// 1980-01-01 00:00 in MS-DOS form, for level 0; 2000-01-01 as a Unix time, for level 2.
constexpr uint32_t DosTime = 0x00210000;
constexpr uint32_t UnixTime = 946684800;

uint32_t Get16(const std::vector<uint8_t>& b, size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("LHA header runs past the end");
    return GetLE16(b.data() + at);
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("LHA header runs past the end");
    return GetLE32(b.data() + at);
}

// Follows a chain of extended headers, each [type][data][size of the next], starting with the
// size given by the base header; returns where the chain ends.
size_t ReadExtendedHeaders(const std::vector<uint8_t>& b, size_t at, uint32_t size,
                           TLhaMember& member) {
    while (size != 0) {
        if (size < 3 || at + size > b.size()) throw std::runtime_error("bad extended header");
        if (b[at] == ExtFileName)
            member.Name.assign(b.begin() + static_cast<ptrdiff_t>(at + 1),
                               b.begin() + static_cast<ptrdiff_t>(at + size - 2));
        uint32_t next = Get16(b, at + size - 2);
        at += size;
        size = next;
    }
    return at;
}

} // namespace

uint16_t LhaCrc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t k = 0; k < size; ++k) {
        crc ^= data[k];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}

std::vector<TLhaMember> ReadLhaArchive(const std::vector<uint8_t>& b) {
    std::vector<TLhaMember> members;
    size_t pos = 0;
    // A zero byte where a header would start ends the archive.
    while (pos < b.size() && b[pos] != 0) {
        if (pos + Level2FixedSize > b.size()) throw std::runtime_error("truncated LHA header");
        TLhaMember m;
        m.Method.assign(b.begin() + static_cast<ptrdiff_t>(pos + MethodOffset),
                        b.begin() + static_cast<ptrdiff_t>(pos + MethodOffset + MethodSize));
        uint32_t packed = Get32(b, pos + PackedSizeOffset);
        m.OriginalSize = Get32(b, pos + OriginalSizeOffset);
        m.Level = b[pos + LevelOffset];
        size_t data;
        if (m.Level == 0 || m.Level == 1) {
            size_t baseEnd = pos + 2 + b[pos];
            size_t nameLength = b[pos + NameLengthOffset];
            size_t name = pos + NameLengthOffset + 1;
            m.Name.assign(b.begin() + static_cast<ptrdiff_t>(name),
                          b.begin() + static_cast<ptrdiff_t>(name + nameLength));
            m.Crc = static_cast<uint16_t>(Get16(b, name + nameLength));
            data = baseEnd;
            if (m.Level == 1) {
                // The packed size counts the extended headers that follow the base header.
                data = ReadExtendedHeaders(b, baseEnd, Get16(b, baseEnd - 2), m);
                packed -= static_cast<uint32_t>(data - baseEnd);
            }
        } else if (m.Level == 2) {
            m.Crc = static_cast<uint16_t>(Get16(b, pos + Level2CrcOffset));
            ReadExtendedHeaders(b, pos + Level2FixedSize, Get16(b, pos + Level2FixedSize - 2), m);
            data = pos + Get16(b, pos);
        } else {
            throw std::runtime_error("LHA header level " + std::to_string(m.Level));
        }
        if (data + packed > b.size()) throw std::runtime_error("LHA member runs past the end");
        m.Packed.assign(b.begin() + static_cast<ptrdiff_t>(data),
                        b.begin() + static_cast<ptrdiff_t>(data + packed));
        members.push_back(std::move(m));
        pos = data + packed;
    }
    return members;
}

std::vector<uint8_t> WriteLhaArchive(const std::string& name, const std::vector<uint8_t>& original,
                                     const std::vector<uint8_t>& packed, int level) {
    uint16_t crc = LhaCrc16(original.data(), original.size());
    std::vector<uint8_t> h;
    auto fixedPart = [&](uint32_t time) {
        h.insert(h.end(), {'-', 'l', 'h', '5', '-'});
        AppendLE32(h, static_cast<uint32_t>(packed.size()));
        AppendLE32(h, static_cast<uint32_t>(original.size()));
        AppendLE32(h, time);
        h.push_back(0x20);
        h.push_back(static_cast<uint8_t>(level));
    };
    if (level == 0) {
        // [size of the rest][checksum of the rest] ... name, CRC.
        h = {0, 0};
        fixedPart(DosTime);
        h.push_back(static_cast<uint8_t>(name.size()));
        h.insert(h.end(), name.begin(), name.end());
        AppendLE16(h, crc);
        h[0] = static_cast<uint8_t>(h.size() - 2);
        uint32_t sum = 0;
        for (size_t k = 2; k < h.size(); ++k) sum += h[k];
        h[1] = static_cast<uint8_t>(sum);
    } else if (level == 2) {
        h = {0, 0};
        fixedPart(UnixTime);
        AppendLE16(h, crc);
        h.push_back('U');
        // Extended headers: the file name, then the CRC of the whole header.
        AppendLE16(h, static_cast<uint32_t>(name.size() + 3));
        h.push_back(ExtFileName);
        h.insert(h.end(), name.begin(), name.end());
        AppendLE16(h, 5);
        h.push_back(ExtHeaderCrc);
        size_t headerCrcAt = h.size();
        AppendLE16(h, 0);
        AppendLE16(h, 0);
        // A header size with a low byte of zero would read as the end of the archive.
        if ((h.size() & 0xff) == 0) h.push_back(0);
        h[0] = static_cast<uint8_t>(h.size());
        h[1] = static_cast<uint8_t>(h.size() >> 8);
        uint16_t headerCrc = LhaCrc16(h.data(), h.size());
        h[headerCrcAt] = static_cast<uint8_t>(headerCrc);
        h[headerCrcAt + 1] = static_cast<uint8_t>(headerCrc >> 8);
    } else {
        throw std::runtime_error("cannot write LHA header level " + std::to_string(level));
    }
    h.insert(h.end(), packed.begin(), packed.end());
    h.push_back(0);
    return h;
}
