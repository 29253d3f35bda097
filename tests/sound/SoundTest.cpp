// The sound device and sound objects. Playback is heard through OpenAL Soft's wave writer,
// which records the mix to a file in real time: a playing sound shows up there as loud
// samples, a stopped or never started one as silence. Each recording is made by sound_probe
// in a process of its own, since OpenAL reads its configuration once per process. The tests
// in this process run with no device at all.
#include "tests/sound/WavBytes.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "log/Logger.h"
#include "sound/oooal.h"
#include "sound/sound.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using ::testing::HasSubstr;

// The wave writer alone, and without a file to write to it cannot open: no device.
std::string NoDeviceConfig() {
    return "drivers=wave\n[wave]\nfile=\n";
}
// The wave writer recording 16-bit stereo at 44100 Hz, without dither so silence is 0.
std::string WaveConfig(const std::string& out) {
    return "drivers=wave\nsample-type=int16\nchannels=stereo\nfrequency=44100\ndither=false\n"
           "[wave]\nfile=" +
           out + "\n";
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string ReadText(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

// This process never has a sound device, whatever the machine has: set before the first
// OpenAL call, which is when OpenAL reads its configuration.
const bool NoDeviceHere = [] {
    static TTempDir dir;
    WriteText(dir / "alsoft.conf", NoDeviceConfig());
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    return true;
}();

// A recording of the wave writer: 16-bit stereo frames at 44100 Hz.
struct TRecording {
    std::vector<int16_t> Samples;
    double Seconds() const { return static_cast<double>(Samples.size()) / 2 / 44100; }
    // The loudest sample from second from to second to.
    int Peak(double from, double to) const {
        size_t a = std::min(Samples.size(), static_cast<size_t>(from * 44100) * 2);
        size_t b = std::min(Samples.size(), static_cast<size_t>(to * 44100) * 2);
        int peak = 0;
        for (size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(int{Samples[i]}));
        return peak;
    }
    // How long the sound was louder than the threshold, in 10 ms steps.
    double LoudSeconds(int threshold) const {
        double loud = 0;
        for (double t = 0; t < Seconds(); t += 0.01)
            loud += Peak(t, t + 0.01) > threshold ? 0.01 : 0;
        return loud;
    }
};

TRecording ReadRecording(const std::string& path) {
    TBytes wav = ReadFileBytes(path);
    TRecording r;
    size_t fmt = FindChunk(wav, "fmt ");
    size_t data = FindChunk(wav, "data");
    EXPECT_TRUE(fmt && data) << "not a RIFF/WAVE file: " << path;
    if (!fmt || !data) return r;
    // channels, rate and bits of the format chunk (the writer uses the extensible form)
    EXPECT_EQ(wav[fmt + 10], 2);
    EXPECT_EQ(GetU32(wav, fmt + 12), 44100u);
    EXPECT_EQ(wav[fmt + 22], 16);
    size_t size = std::min<size_t>(GetU32(wav, data + 4), wav.size() - data - 8);
    for (size_t i = 0; i + 1 < size; i += 2)
        r.Samples.push_back(static_cast<int16_t>(wav[data + 8 + i] | wav[data + 9 + i] << 8));
    return r;
}

class SoundPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram(Sox)) GTEST_SKIP() << "sox is missing";
        // One second of a 440 Hz tone at half the full scale.
        ASSERT_TRUE(RunCommand(Sox + " -n -r 22050 -b 16 -c 1 " + Quoted(Tone) +
                               " synth 1 sine 440 vol 0.5"));
    }
    // Runs sound_probe with the given OpenAL configuration; returns what it printed.
    std::string Probe(const std::string& mode, const std::string& config) {
        WriteText(Dir / "alsoft.conf", config);
        TBytes out;
        EXPECT_TRUE(RunCommand("ALSOFT_CONF=" + Quoted(Dir / "alsoft.conf") + " " SOUND_PROBE " " +
                                   mode + " " + Quoted(Tone) + " " + Quoted(Dir / "probe"),
                               &out));
        return std::string(out.begin(), out.end());
    }

    TTempDir Dir;
    const std::string Tone = Dir / "tone.wav";
    const std::string Recorded = Dir / "out.wav";
};

TEST_F(SoundPlaybackTest, APlayingSoundIsHeardUntilItIsStopped) {
    EXPECT_EQ(Probe("play", WaveConfig(Recorded)), "device=1 silent=0 playing=1 stopped=1\n");
    TRecording r = ReadRecording(Recorded);
    // 0.3 s of sound, then 0.5 s of silence before the device closes.
    ASSERT_GE(r.Seconds(), 0.7);
    EXPECT_GT(r.Peak(0, r.Seconds()), 5000);
    EXPECT_GE(r.LoudSeconds(1000), 0.2);
    EXPECT_LE(r.LoudSeconds(1000), 0.6);
    EXPECT_EQ(r.Peak(r.Seconds() - 0.25, r.Seconds()), 0) << "still heard after Stop";
}

TEST_F(SoundPlaybackTest, ASoundNeverStartedIsNotHeard) {
    EXPECT_EQ(Probe("idle", WaveConfig(Recorded)), "device=1 silent=0 playing=0 stopped=0\n");
    TRecording r = ReadRecording(Recorded);
    ASSERT_GE(r.Seconds(), 0.4);
    EXPECT_EQ(r.Peak(0, r.Seconds()), 0);
}

// Without a device the game goes on silently: one line in the log, and sound objects that
// make no OpenAL call but keep their playing flag.
TEST_F(SoundPlaybackTest, WithoutADeviceTheGameGoesOnSilently) {
    EXPECT_EQ(Probe("play", NoDeviceConfig()), "device=0 silent=1 playing=1 stopped=1\n");
    std::string log = ReadText(Dir / "probe.log");
    EXPECT_THAT(log, HasSubstr("No sound device could be opened; the game goes on without sound"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log; // first, sound, last line
    EXPECT_FALSE(std::filesystem::exists(Recorded));
}

TBytes ToneWav(bool loop) {
    std::vector<TBytes> chunks = {Chunk("fmt ", Fmt(1, 1, 22050, 16)),
                                  Chunk("data", TBytes(64, 0))};
    if (loop) chunks.push_back(Chunk("smpl", Smpl(1)));
    return Riff(chunks);
}

TEST(SilentSoundTest, ObjectsWithoutADeviceKeepTheirStateAndRefuseBadFiles) {
    OpenSoundDevice();
    ASSERT_FALSE(SoundDeviceOpen());
    {
        TAlObject sound;
        EXPECT_TRUE(sound.Silent());
        TMemoryStream looping(ToneWav(true));
        sound.LoadFromStream(looping);
        EXPECT_EQ(sound.Looping, 1);
        TMemoryStream once(ToneWav(false));
        sound.LoadFromStream(once);
        EXPECT_EQ(sound.Looping, 0);

        TMemoryStream damaged(TBytes{'R', 'I', 'F', 'F'});
        EXPECT_THROW(sound.LoadFromStream(damaged), EDamagedData);

        sound.Play();
        EXPECT_TRUE(sound.Playing());
        sound.Stop();
        EXPECT_FALSE(sound.Playing());
        sound.Play();
        // Destroy stops a playing sound; the destructor then does nothing more.
        sound.Destroy();
        EXPECT_FALSE(sound.Playing());
    }
    CloseSoundDevice();
}

// A scene of 300 distinct sounds needs more sources than OpenAL Soft gives by default.
TEST(SoundDeviceTest, TheDeviceGivesASourceForEachOfManySounds) {
    setenv("ALSOFT_CONF", VRW_SOURCE_DIR "/tests/support/openal-null.conf", 1);
    OpenSoundDevice();
    if (!SoundDeviceOpen()) GTEST_SKIP() << "no sound device";
    {
        TSoundList sounds;
        for (int i = 0; i < 300; ++i) {
            sounds.push_back(std::make_unique<TAlObject>());
            EXPECT_FALSE(sounds.back()->Silent());
        }
    }
    CloseSoundDevice();
}

TEST(SilentSoundTest, FindSoundTakesTheFirstExactName) {
    TSoundList list;
    for (const char* name : {"door.wav", "wind.wav", "door.wav"}) {
        list.push_back(std::make_unique<TAlObject>());
        list.back()->Name = name;
    }
    EXPECT_EQ(FindSound(list, "door.wav"), list[0].get());
    EXPECT_EQ(FindSound(list, "wind.wav"), list[1].get());
    EXPECT_EQ(FindSound(list, "DOOR.WAV"), nullptr);
    EXPECT_EQ(FindSound(list, "door"), nullptr);
    EXPECT_EQ(FindSound(list, ""), nullptr);
    EXPECT_EQ(FindSound(TSoundList{}, "door.wav"), nullptr);
}

} // namespace
