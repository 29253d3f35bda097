// Feeds arbitrary bytes to the package codec: once as a compressed stream, which must decode
// to its announced length or raise EDamagedData, and once as data, which must come back
// unchanged through the encoder, at both efforts, and the decoder.
#include "common/Errors.h"
#include "package/lha.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Streams may announce up to 2 GiB; larger ones than this are skipped to keep runs in memory.
constexpr int32_t MaxAnnounced = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4) {
        auto announced = static_cast<int32_t>(uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                              uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
        if (announced <= MaxAnnounced) {
            try {
                std::vector<uint8_t> out = LhaDecompress(data, size);
                if (out.size() != static_cast<size_t>(announced)) std::abort();
            } catch (const EDamagedData&) {
            }
        }
    }
    for (TLhaEffort effort : {TLhaEffort::Fast, TLhaEffort::Best}) {
        std::vector<uint8_t> packed = LhaCompress(data, size, effort);
        std::vector<uint8_t> back = LhaDecompress(packed.data(), packed.size());
        if (back.size() != size || (size > 0 && !std::equal(back.begin(), back.end(), data)))
            std::abort();
    }
    return 0;
}
