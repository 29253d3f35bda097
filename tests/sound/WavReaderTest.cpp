// The WAV reader on files written by sox, on sox files with chunks put in, and on files built
// byte by byte that must be refused. The sox cases are skipped when sox is missing.
#include "tests/sound/WavBytes.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "sound/soundWav.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using ::testing::HasSubstr;

// Runs soxi with one option on a file and returns what it printed, trailing newline included,
// which std::stoi and std::stoul skip over; a failed run adds a test failure but still returns its
// output.
std::string SoxiValue(const std::string& option, const std::string& file) {
    TBytes out;
    EXPECT_TRUE(RunCommand(Soxi + " " + option + " " + Quoted(file), &out));
    return std::string(out.begin(), out.end());
}

// One form for sox to write a tone in: the rate, bits and channels passed on its command line, and
// the format constant the reader must report for that file.
struct TSoxForm {
    const char* Name;
    int Rate;
    int Bits;
    int Channels;
    int32_t Format;
};

// The 8-bit mono tone has an odd number of samples, so its "data" chunk has a pad byte.
const TSoxForm SoxForms[] = {
    {"mono8", 22050, 8, 1, WavFormatMono8},
    {"mono16", 44100, 16, 1, WavFormatMono16},
    {"stereo8", 11025, 8, 2, WavFormatStereo8},
    {"stereo16", 48000, 16, 2, WavFormatStereo16},
};

// Changes to a sox file, each with the loop flag it must then give; the samples stay the same.
struct TEdit {
    // Apply takes the bytes sox wrote and returns an edited copy; Loop is what the reader's loop
    // flag must then be.
    const char* Name;
    std::function<TBytes(const TBytes&)> Apply;
    bool Loop;
};

const TEdit Edits[] = {
    {"as written", [](const TBytes& w) { return w; }, false},
    {"odd-sized chunk before data",
     [](const TBytes& w) {
         // Inserting at the "data" chunk's offset puts the chunk just before it; its 5-byte body
         // takes a pad byte, so the chunk is 14 bytes and InsertChunk adds 14 to the RIFF size.
         return InsertChunk(w, FindChunk(w, "data"), Chunk("note", {'a', 'b', 'c', 'd', 'e'}));
     },
     false},
    {"smpl with a loop after data",
     [](const TBytes& w) { return InsertChunk(w, w.size(), Chunk("smpl", Smpl(1))); }, true},
    {"smpl without loops after data",
     [](const TBytes& w) { return InsertChunk(w, w.size(), Chunk("smpl", Smpl(0))); }, false},
    {"odd chunk, then smpl with a loop, before data",
     [](const TBytes& w) {
         // A 3-byte body plus a pad byte makes this chunk 12 bytes, so the "smpl" chunk after it
         // starts on an even offset.
         TBytes c = Chunk("note", {1, 2, 3});
         TBytes s = Chunk("smpl", Smpl(2));
         // Both chunks go in with one insert, so one RIFF size mend covers 12 + 68 bytes: "smpl"
         // is an 8-byte header and a 60-byte body.
         c.insert(c.end(), s.begin(), s.end());
         return InsertChunk(w, FindChunk(w, "data"), c);
     },
     true},
};

// Parameterized by form; each test gets a fresh scratch folder and is skipped when sox or soxi
// cannot be run.
class SoxWavTest : public ::testing::TestWithParam<TSoxForm> {
protected:
    void SetUp() override {
        if (!HaveProgram(Sox) || !HaveProgram(Soxi)) GTEST_SKIP() << "sox is missing";
    }
    TTempDir Dir;
};

TEST_P(SoxWavTest, ReadsFormatRateAndSamples) {
    const TSoxForm& form = GetParam();
    const std::string file = Dir / "tone.wav";
    // At 22050 Hz, 0.05 s is 1102.5 samples, which is how the 8-bit mono tone ends with an odd
    // byte count.
    ASSERT_TRUE(RunCommand(Sox + " -n -r " + std::to_string(form.Rate) + " -b " +
                           std::to_string(form.Bits) + " -c " + std::to_string(form.Channels) +
                           " " + Quoted(file) + " synth 0.05 sine 440"));
    // What sox says the file holds.
    ASSERT_EQ(std::stoi(SoxiValue("-r", file)), form.Rate);
    ASSERT_EQ(std::stoi(SoxiValue("-b", file)), form.Bits);
    ASSERT_EQ(std::stoi(SoxiValue("-c", file)), form.Channels);
    TBytes samples;
    // The headerless samples sox writes to standard output are the reference the reader's data
    // must equal byte for byte.
    ASSERT_TRUE(RunCommand(Sox + " " + Quoted(file) + " -t raw -", &samples));
    // soxi -s counts samples per channel, so the byte count is that times channels times bytes per
    // sample: for stereo16, 2400 samples give 2400 * 2 * 2 = 9600 bytes.
    ASSERT_EQ(samples.size(), std::stoul(SoxiValue("-s", file)) * form.Channels * form.Bits / 8);

    const TBytes written = ReadFileBytes(file);
    for (const TEdit& edit : Edits) {
        SCOPED_TRACE(edit.Name);
        // Each edit starts from the same bytes sox wrote, so no edit carries into the next.
        TWavData wav = LoadWavBytes(edit.Apply(written));
        EXPECT_EQ(wav.Format, form.Format);
        EXPECT_EQ(wav.Rate, form.Rate);
        EXPECT_EQ(wav.Size(), static_cast<int32_t>(samples.size()));
        EXPECT_TRUE(wav.Data == samples);
        EXPECT_EQ(wav.Loop, edit.Loop);
    }
}

// The name generator turns each form into the test's suffix, as in
// Forms/SoxWavTest.ReadsFormatRateAndSamples/mono8.
INSTANTIATE_TEST_SUITE_P(Forms, SoxWavTest, ::testing::ValuesIn(SoxForms),
                         [](const auto& form) { return std::string(form.param.Name); });

// Fmt16 is 24 bytes (8-byte header, 16-byte body) and Data4 is 12, so Riff({Fmt16, Data4}) is 48
// bytes with a RIFF size of 4 + 24 + 12 = 40.
const TBytes Fmt16 = Chunk("fmt ", Fmt(1, 1, 22050, 16));
const TBytes Data4 = Chunk("data", {1, 2, 3, 4});

TEST(WavReaderTest, RefusesWhatCannotBePlayedAndSaysWhereItIs) {
    struct TCase {
        const char* Name;
        TBytes Wav;
        const char* Reason;
    };
    // In this file "fmt " sits at offset 12 and "data" at 36, the offsets the expected messages
    // name.
    const TBytes wav = Riff({Fmt16, Data4});
    // With a RIFF size of 38 the chunks end at byte 46, two bytes into the data body; with 28 they
    // end right after "fmt ", so "data" is never seen.
    const TCase cases[] = {
        {"11 bytes", TBytes(wav.begin(), wav.begin() + 11), "RIFF header cut short at offset 0"},
        {"RIFX",
         [&] {
             TBytes b = wav;
             // Byte 3 is the last letter of the id, turning "RIFF" into "RIFX".
             b[3] = 'X';
             return b;
         }(),
         "not a RIFF/WAVE file at offset 0"},
        {"AVI",
         [&] {
             TBytes b = wav;
             // Offset 8 holds the form type that must read "WAVE".
             std::memcpy(&b[8], "AVI ", 4);
             return b;
         }(),
         "not a RIFF/WAVE file"},
        {"data past the end", Riff({Fmt16, Chunk("data", {1, 2, 3, 4}, 1000)}),
         "chunk \"data\" of 1000 bytes runs past the end of the data (48 bytes) at offset 36"},
        {"fmt past the end", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16), 100)}),
         "chunk \"fmt \" of 100 bytes runs past the end"},
        {"a chunk size of 2^32 - 1", Riff({Fmt16, Chunk("LIST", {}, 0xFFFFFFFF), Data4}),
         "chunk \"LIST\" of 4294967295 bytes"},
        // Found by fuzz_wav_parse: the NUL byte cut the message short.
        {"an id of unprintable bytes", Riff({Fmt16, Chunk("d\0\\\x80", {}, 1000)}),
         "chunk \"d\\x00\\x5C\\x80\" of 1000 bytes runs past"},
        {"chunks cut by the RIFF size", Riff({Fmt16, Data4}, 4 + 24 + 8 + 2),
         "chunk \"data\" of 4 bytes runs past the end of the data (46 bytes)"},
        {"short fmt", Riff({Chunk("fmt ", TBytes(14, 1)), Data4}),
         "\"fmt \" chunk of 14 bytes, 16 needed at offset 12"},
        {"no fmt", Riff({Data4}), "no \"fmt \" chunk"},
        {"no data", Riff({Fmt16}), "no \"data\" chunk"},
        {"data outside the RIFF size", Riff({Fmt16, Data4}, 4 + 24), "no \"data\" chunk"},
        // Found by fuzz_wav_parse: a RIFF size below 4 made the chunks end before they began.
        {"RIFF size 0", Riff({Fmt16, Data4}, 0), "no \"fmt \" chunk"},
        {"float samples", Riff({Chunk("fmt ", Fmt(3, 1, 22050, 32)), Data4}), "format tag 3"},
        {"extensible format", Riff({Chunk("fmt ", Fmt(0xFFFE, 2, 22050, 16)), Data4}),
         "format tag 65534"},
        {"ADPCM", Riff({Chunk("fmt ", Fmt(2, 1, 22050, 4)), Data4}), "format tag 2"},
        {"no channels", Riff({Chunk("fmt ", Fmt(1, 0, 22050, 16)), Data4}), "0 channels"},
        {"3 channels", Riff({Chunk("fmt ", Fmt(1, 3, 22050, 16)), Data4}), "3 channels"},
        {"24 bits", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 24)), Data4}), "24 bits per sample"},
        {"12 bits", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 12)), Data4}), "12 bits per sample"},
        {"rate 0", Riff({Chunk("fmt ", Fmt(1, 1, 0, 16)), Data4}), "sample rate 0"},
        {"rate 2^31", Riff({Chunk("fmt ", Fmt(1, 1, 0x80000000, 16)), Data4}),
         "sample rate 2147483648"},
        {"short smpl", Riff({Fmt16, Data4, Chunk("smpl", TBytes(20))}),
         "\"smpl\" chunk of 20 bytes, 36 needed"},
    };
    // Each case must throw EDamagedData whose message starts with "WAV: " and holds the reason; a
    // read that succeeds adds a failure, and any other exception fails the whole test.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            LoadWavBytes(c.Wav);
            ADD_FAILURE() << "read";
        } catch (const EDamagedData& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Reason));
            EXPECT_THAT(e.what(), ::testing::StartsWith("WAV: "));
        }
    }
}

TEST(WavReaderTest, ReadsOddButPlayableFiles) {
    struct TCase {
        const char* Name;
        TBytes Wav;
        int32_t Format;
        TBytes Data;
    };
    // All cases use 22050 Hz and have no "smpl" chunk, so the loop flag must stay off; in the
    // stereo16 case a frame is 4 bytes, so of 7 data bytes only the first 4 are kept.
    const TCase cases[] = {
        {"RIFF size past the data (streamed)",
         Riff({Fmt16, Data4}, 0xFFFFFFFF),
         WavFormatMono16,
         {1, 2, 3, 4}},
        {"bytes after the RIFF size are ignored",
         [] {
             TBytes b = Riff({Fmt16, Data4});
             // These bytes lie past the end the RIFF size gives.
             b.insert(b.end(), {'j', 'u', 'n', 'k', 9, 9});
             return b;
         }(),
         WavFormatMono16,
         {1, 2, 3, 4}},
        {"data before fmt", Riff({Data4, Fmt16}), WavFormatMono16, {1, 2, 3, 4}},
        {"the first data and fmt count",
         Riff({Chunk("fmt ", Fmt(1, 2, 22050, 8)), Data4, Fmt16, Chunk("data", {5, 6})}),
         WavFormatStereo8,
         {1, 2, 3, 4}},
        {"a longer fmt chunk",
         Riff({Chunk("fmt ",
                     [] {
                         TBytes f = Fmt(1, 1, 22050, 16);
                         // Two extra bytes make an 18-byte format body, longer than the 16 the
                         // reader needs.
                         f.insert(f.end(), {0, 0});
                         return f;
                     }()),
               Data4}),
         WavFormatMono16,
         {1, 2, 3, 4}},
        {"the last pad byte missing",
         [] {
             TBytes b = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 8)), Chunk("data", {1, 2, 3})});
             // The 3-byte data body got a pad byte that the RIFF size counts; dropping it leaves
             // the file one byte short of that size.
             b.pop_back();
             return b;
         }(),
         WavFormatMono8,
         {1, 2, 3}},
        {"a ragged last frame is dropped",
         Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", {1, 2, 3, 4, 5, 6, 7})}),
         WavFormatStereo16,
         {1, 2, 3, 4}},
        {"no samples", Riff({Fmt16, Chunk("data", {})}), WavFormatMono16, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWavData wav = LoadWavBytes(c.Wav);
        EXPECT_EQ(wav.Format, c.Format);
        EXPECT_EQ(wav.Rate, 22050);
        EXPECT_EQ(wav.Data, c.Data);
        EXPECT_FALSE(wav.Loop);
    }
}

TEST(WavReaderTest, ReadsTheStreamFromItsPosition) {
    TBytes bytes{0xAA, 0xBB, 0xCC};
    TBytes wav = Riff({Fmt16, Data4, Chunk("smpl", Smpl(1))});
    bytes.insert(bytes.end(), wav.begin(), wav.end());
    TMemoryStream stream(bytes);
    // The stream starts 3 bytes before the RIFF header; the reader must begin at the current
    // position, not at byte 0, and still find the "smpl" loop after "data".
    stream.SetPosition(3);
    TWavData read = LoadWavStream(stream);
    EXPECT_EQ(read.Data, (TBytes{1, 2, 3, 4}));
    EXPECT_TRUE(read.Loop);
}

} // namespace
