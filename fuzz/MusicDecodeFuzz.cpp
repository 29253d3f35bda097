// Decodes arbitrary bytes as a music track, piece by piece and once more after a rewind, as a
// looping track is. A failure must be the decoder's own error. (A damaged stream may decode to
// another length after the rewind: the decoder resynchronises where it can.)
#include "common/Errors.h"
#include "sound/MusicStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Enough for a few seconds of any track, so that one input cannot run for long.
constexpr size_t MaxFrames = 1 << 18;

size_t DecodeSome(TMusicDecoder& decoder, std::vector<int16_t>& piece) {
    size_t frames = 0, got = 0;
    while (frames < MaxFrames && (got = decoder.Read(piece.data(), 4096)) > 0) {
        if (got > 4096) std::abort();
        frames += got;
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto decoder = OpenMusic(std::vector<uint8_t>(data, data + size));
        if (decoder->Channels() < 1 || decoder->Channels() > 2 || decoder->Rate() <= 0)
            std::abort();
        std::vector<int16_t> piece(4096 * static_cast<size_t>(decoder->Channels()));
        DecodeSome(*decoder, piece);
        decoder->Rewind();
        DecodeSome(*decoder, piece);
    } catch (const EVrwError&) {
    }
    return 0;
}
