#pragma once
// Builds package files byte by byte, so that tests can make the damage they need.
#include "common/ByteOrder.h"
#include "package/DataFile.h"
#include "package/lha.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TRawRecord {
    TRawRecord(std::string folder, std::string name, std::vector<uint8_t> payload)
        : Folder(std::move(folder)), Name(std::move(name)), Payload(std::move(payload)) {}
    std::string Folder;
    std::string Name;
    std::vector<uint8_t> Payload;
    int32_t Magic = EntryMagic;
    std::optional<int64_t> SizeField; // the payload's real size when not given
};

inline void AppendInt32(std::vector<uint8_t>& out, int64_t value) {
    AppendLE32(out, static_cast<uint32_t>(value));
}

inline void AppendRecord(std::vector<uint8_t>& out, const TRawRecord& r) {
    AppendInt32(out, r.Magic);
    std::vector<uint8_t> field(EntryNameSize, 0);
    std::copy(r.Folder.begin(), r.Folder.end(), field.begin());
    out.insert(out.end(), field.begin(), field.end());
    std::fill(field.begin(), field.end(), 0);
    std::copy(r.Name.begin(), r.Name.end(), field.begin());
    out.insert(out.end(), field.begin(), field.end());
    AppendInt32(out, r.SizeField.value_or(int64_t(r.Payload.size())));
    out.insert(out.end(), r.Payload.begin(), r.Payload.end());
}

inline std::vector<uint8_t> Packed(const std::string& text) {
    return LhaCompress(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

inline TRawRecord Record(const std::string& folder, const std::string& name,
                         const std::string& text) {
    return {folder, name, Packed(text)};
}

// A codec stream announcing length bytes whose blocks each have three single-symbol codes:
// 52 bits that stand for 65536 matches of 256 bytes (16 MiB) per block.
inline std::vector<uint8_t> SingleSymbolBomb(int32_t length, int blocks) {
    std::vector<uint8_t> out;
    AppendLE32(out, static_cast<uint32_t>(length));
    uint64_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out.push_back(static_cast<uint8_t>(bits));
                bits = 0;
                count = 0;
            }
        }
    };
    for (int b = 0; b < blocks; ++b) {
        put(0, 16);             // 65536 symbols
        put(0, 5), put(0, 5);   // T code: only symbol 0
        put(0, 9), put(509, 9); // C code: only the longest match
        put(0, 4), put(0, 4);   // P code: only distance 1
    }
    if (count) put(0, 8 - count);
    return out;
}
