// Music tracks decoded a piece at a time.
#include "tests/sound/WavBytes.h"

#include "common/Errors.h"
#include "sound/MusicStream.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"
#include "tools/gen/OggWriter.h"
#include "tools/gen/WavWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

// Reads pieces of up to 4096 frames (the buffer holds 4096 times the channel count samples) until
// Read returns 0, and returns the frame total; if first is given, it keeps the first 64 samples of
// the first piece so two runs can be compared.
size_t DecodeAll(TMusicDecoder& decoder, std::vector<int16_t>* first = nullptr) {
    std::vector<int16_t> piece(4096 * static_cast<size_t>(decoder.Channels()));
    size_t frames = 0, got = 0;
    while ((got = decoder.Read(piece.data(), 4096)) > 0) {
        if (first && frames == 0) first->assign(piece.begin(), piece.begin() + 64);
        frames += got;
    }
    return frames;
}

// Interleaves each sample with its negation, so the channels differ: {0.5} becomes {0.5, -0.5};
// the frame count stays the mono sample count, which is why the stereo cases expect tone.size()
// frames.
std::vector<float> Stereo(const std::vector<float>& mono) {
    std::vector<float> out;
    for (float v : mono) out.insert(out.end(), {v, -v});
    return out;
}

struct TTrackCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int Channels;
    int32_t Rate;
    size_t Frames;
};

// Every case expects tone.size() frames because the frame count follows the samples written, not
// the rate.
TEST(MusicDecoderTest, EveryKindOfTrackDecodesToItsLastSampleAndStartsOver) {
    const std::vector<float> tone = ToneSamples(22050, 440, 1.0);
    const TTrackCase cases[] = {
        {"OGG mono", EncodeOggVorbis(tone, 1, 22050), 1, 22050, tone.size()},
        {"OGG stereo", EncodeOggVorbis(Stereo(tone), 2, 22050), 2, 22050, tone.size()},
        {"WAV 16-bit mono", EncodeWav(tone, {1, 22050, 16, false}), 1, 22050, tone.size()},
        {"WAV 8-bit stereo", EncodeWav(Stereo(tone), {2, 11025, 8, false}), 2, 11025, tone.size()},
    };
    for (const TTrackCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto decoder = OpenMusic(c.Bytes);
        EXPECT_EQ(decoder->Channels(), c.Channels);
        EXPECT_EQ(decoder->Rate(), c.Rate);
        std::vector<int16_t> first, again;
        EXPECT_EQ(DecodeAll(*decoder, &first), c.Frames);
        // Decoding after Rewind must give the same frame count and the same opening samples as the
        // first pass.
        decoder->Rewind();
        EXPECT_EQ(DecodeAll(*decoder, &again), c.Frames);
        EXPECT_EQ(first, again);
        EXPECT_EQ(CheckMusic(c.Bytes), "");
    }
}

TEST(MusicDecoderTest, WhatIsNoTrackIsRefusedWithAReason) {
    const std::vector<uint8_t> ogg = EncodeOggVorbis(ToneSamples(22050, 440, 1.0), 1, 22050);
    // Starts with the OGG page signature followed by filler bytes, so it should get the
    // OGG-specific reason rather than the generic one.
    const std::string noise = "OggS" + std::string(200, '\x55');
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Problem;
    } cases[] = {
        {"empty", {}, "neither an OGG Vorbis stream nor a WAV file"},
        {"text", {'m', 'u', 's', 'i', 'c'}, "neither an OGG Vorbis stream nor a WAV file"},
        {"OGG pages of noise", {noise.begin(), noise.end()}, "not an OGG Vorbis stream"},
        {"only the first page", {ogg.begin(), ogg.begin() + 58}, "not an OGG Vorbis stream"},
        {"RIFF without WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "WAV"},
        {"WAV without samples", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", {})}),
         "no samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THAT(CheckMusic(c.Bytes), HasSubstr(c.Problem));
    }
    // A track cut short is refused or plays what it holds, whichever the cut allows.
    for (size_t keep = 100; keep < ogg.size(); keep += ogg.size() / 7) {
        SCOPED_TRACE(keep);
        const std::string problem =
            CheckMusic({ogg.begin(), ogg.begin() + static_cast<long>(keep)});
        EXPECT_TRUE(problem.empty() || problem.rfind("Music: ", 0) == 0) << problem;
    }
}

// Resident pages (the second field of /proc/self/statm) times the page size; if the file cannot be
// read, both fields stay 0.
size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__)
#define VRW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VRW_ASAN 1
#endif
#endif

// A long track held as its file: decoding it all holds no more than a piece at a time.
TEST(MusicDecoderTest, ALongTrackDecodesInSteadyMemory) {
#ifdef VRW_ASAN
    GTEST_SKIP() << "the address sanitizer keeps freed memory resident";
#endif
    const int rate = 8000;
    const double seconds = 240;
    std::vector<uint8_t> ogg =
        EncodeOggVorbis(ToneSamples(rate, 300, seconds, 0.3f), 1, rate, 0.0f);
    // 240 s at 8000 Hz, 2 bytes a sample: 3,840,000 bytes, so growth must stay under 480,000.
    const size_t pcmBytes = static_cast<size_t>(seconds * rate * 2);
    auto decoder = OpenMusic(std::move(ogg));
    std::vector<int16_t> piece(4096);
    const size_t before = ResidentBytes();
    // most starts at before, so most - before cannot wrap below zero.
    size_t frames = 0, most = before, got = 0;
    while ((got = decoder->Read(piece.data(), piece.size())) > 0) {
        frames += got;
        most = std::max(most, ResidentBytes());
    }
    EXPECT_EQ(frames, static_cast<size_t>(seconds * rate));
    EXPECT_LT(most - before, pcmBytes / 8) << "of " << pcmBytes << " bytes of samples";
}

} // namespace
