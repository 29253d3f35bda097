// The music player's cross-fade and same-track rule, heard through OpenAL Soft's wave writer
// (music_probe, in a process of its own: OpenAL reads its configuration once per process).
#include "tests/sound/WavBytes.h"

#include "tests/support/Command.h"
#include "tests/support/TempDir.h"
#include "tools/gen/OggWriter.h"
#include "tools/gen/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

// The wave writer recording 16-bit stereo at 44100 Hz, without dither.
std::string WaveConfig(const std::string& out) {
    return "drivers=wave\nsample-type=int16\nchannels=stereo\nfrequency=44100\ndither=false\n"
           "[wave]\nfile=" +
           out + "\n";
}

// The left channel of the recording, scaled to -1..1.
std::vector<float> LeftChannel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    TBytes wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = FindChunk(wav, "data");
    std::vector<float> left;
    if (!data) return left;
    const size_t size = std::min<size_t>(GetU32(wav, data + 4), wav.size() - data - 8);
    for (size_t i = 0; i + 3 < size; i += 4)
        left.push_back(static_cast<int16_t>(wav[data + 8 + i] | wav[data + 9 + i] << 8) / 32768.0f);
    return left;
}

// The amplitude of one frequency in 40 ms from second at (Goertzel).
double Level(const std::vector<float>& s, double at, double hertz) {
    const size_t n = 44100 / 25;
    const size_t from = static_cast<size_t>(at * 44100);
    if (from + n > s.size()) return -1;
    const double k = 2 * std::cos(2 * std::numbers::pi * hertz / 44100);
    double a = 0, b = 0;
    for (size_t i = 0; i < n; ++i) {
        const double c = s[from + i] + k * a - b;
        b = a;
        a = c;
    }
    return 2 * std::sqrt(std::max(0.0, a * a + b * b - k * a * b)) / static_cast<double>(n);
}

TEST(MusicPlaybackTest, ANewTrackFadesInAndTheSameTrackPlaysOn) {
    TTempDir dir;
    // The first track: a second of 440 Hz, which must loop. The second: 0.4 s of 880 Hz, then
    // 660 Hz; played again from its start it would sound 880 Hz once more.
    const std::string first = dir / "first.wav", second = dir / "second.ogg";
    std::ofstream(first, std::ios::binary) << std::string([] {
        auto b = EncodeWav(ToneSamples(22050, 440, 1.0), {1, 22050, 16, false});
        return std::string(b.begin(), b.end());
    }());
    std::vector<float> tune = ToneSamples(22050, 880, 0.4);
    const std::vector<float> rest = ToneSamples(22050, 660, 5.0);
    tune.insert(tune.end(), rest.begin(), rest.end());
    const auto ogg = EncodeOggVorbis(tune, 1, 22050, 0.5f);
    std::ofstream(second, std::ios::binary)
        .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    std::ofstream(dir / "alsoft.conf") << WaveConfig(dir / "out.wav");

    TBytes out;
    ASSERT_TRUE(RunCommand("ALSOFT_CONF=" + Quoted(dir / "alsoft.conf") + " " MUSIC_PROBE " " +
                               Quoted(first) + " " + Quoted(second) + " " + Quoted(dir / "probe"),
                           &out));
    const std::string said(out.begin(), out.end());
    size_t ahead = 0, bound = 0;
    int early = -1, late = -1;
    ASSERT_EQ(std::sscanf(said.c_str(), "ahead=%zu bound=%zu fading_at_2.0=%d fading_at_2.8=%d",
                          &ahead, &bound, &early, &late),
              4)
        << said;
    EXPECT_GT(ahead, 0u);
    EXPECT_LE(ahead, bound) << "decoded samples waiting for the device stay a few pieces";
    EXPECT_EQ(early, 1) << "the first track still fades out half a second after the switch";
    EXPECT_EQ(late, 0) << "the fade is over after a second";

    const std::vector<float> s = LeftChannel(dir / "out.wav");
    ASSERT_GE(s.size(), static_cast<size_t>(3.9 * 44100));
    // The first track fades in from silence too, and loops at 1 s without a gap.
    EXPECT_GT(Level(s, 0.2, 440), 0.02);
    for (double t = 0.9; t < 1.45; t += 0.04) {
        SCOPED_TRACE(t);
        EXPECT_GT(Level(s, t, 440), 0.1);
    }
    // During the fade both are heard, and the music never falls silent.
    bool both = false;
    for (double t = 1.8; t < 2.4 && !both; t += 0.04)
        both = Level(s, t, 440) > 0.02 && Level(s, t, 660) + Level(s, t, 880) > 0.02;
    EXPECT_TRUE(both);
    for (double t = 0.5; t < 3.8; t += 0.04) {
        SCOPED_TRACE(t);
        EXPECT_GT(Level(s, t, 440) + Level(s, t, 660) + Level(s, t, 880), 0.05);
    }
    // After it, only the second track, played on from where it was: no 880 Hz again.
    for (double t = 3.0; t < 3.8; t += 0.04) {
        SCOPED_TRACE(t);
        EXPECT_LT(Level(s, t, 440), 0.01);
        EXPECT_LT(Level(s, t, 880), 0.01);
        EXPECT_GT(Level(s, t, 660), 0.1);
    }
}

} // namespace
