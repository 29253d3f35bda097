// Reads arbitrary bytes as a WAV file. A refusal must be the reader's EDamagedData naming
// where; a sound must be one of the four formats, at a rate above 0, in whole sample frames.
#include "common/Errors.h"
#include "sound/soundWav.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TWavData wav;
    try {
        wav = LoadWavBytes(std::span<const uint8_t>(data, size));
    } catch (const EDamagedData& e) {
        std::string m = e.what();
        Check(m.starts_with("WAV: ") && m.find(" at offset ") != std::string::npos,
              "a refusal that does not say where");
        return 0;
    }
    size_t frame = 0;
    switch (wav.Format) {
    case WavFormatMono8:
        frame = 1;
        break;
    case WavFormatMono16:
    case WavFormatStereo8:
        frame = 2;
        break;
    case WavFormatStereo16:
        frame = 4;
        break;
    default:
        Check(false, "unknown format");
    }
    Check(wav.Rate > 0, "rate not above 0");
    Check(wav.Data.size() % frame == 0, "a ragged last frame");
    Check(wav.Data.size() <= size, "more samples than bytes");
    return 0;
}
