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
