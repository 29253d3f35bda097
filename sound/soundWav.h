#pragma once
// The WAV reader of unit sound, without OpenAL: RIFF/WAVE bytes in, samples and the OpenAL
// buffer format out. The input is treated as hostile: whatever cannot be played as it
// stands is refused with EDamagedData, whose message says what and where.
#include "common/Stream.h"

#include <cstdint>
#include <span>
#include <vector>

// OpenAL's buffer formats, by value, so that the reader needs no OpenAL headers.
constexpr int32_t WavFormatMono8 = 0x1100;    // AL_FORMAT_MONO8
constexpr int32_t WavFormatMono16 = 0x1101;   // AL_FORMAT_MONO16
constexpr int32_t WavFormatStereo8 = 0x1102;  // AL_FORMAT_STEREO8
constexpr int32_t WavFormatStereo16 = 0x1103; // AL_FORMAT_STEREO16

struct TWavData {
    int32_t Format = WavFormatMono16;
    // The samples of the "data" chunk, cut to whole sample frames.
    std::vector<uint8_t> Data;
    int32_t Rate = 22050;
    // A "smpl" chunk with at least one loop asks for the sound to loop.
    bool Loop = false;

    int32_t Size() const { return static_cast<int32_t>(Data.size()); }
};

// Reads a RIFF/WAVE file: a "fmt " chunk with PCM data (format tag 1), 1 or 2 channels of 8
// or 16 bits at a rate above 0, and a "data" chunk; other chunks are skipped, a chunk of odd
// size is followed by a pad byte. Refused: a file that is not RIFF/WAVE, a chunk that runs
// past the data, a missing "fmt " or "data" chunk, any other sample format.
TWavData LoadWavBytes(std::span<const uint8_t> bytes);
// The same, from the stream's position to its end.
TWavData LoadWavStream(TStream& stream);
