#include "sound/soundWav.h"

#include "common/Errors.h"

#include "common/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// "RIFF", the size of what follows, "WAVE"; then chunks of a 4-byte id, a 32-bit size and
// the body, padded to an even length.
constexpr size_t RiffHeaderSize = 12;
constexpr size_t ChunkHeaderSize = 8;
// The part of "fmt " every PCM file has: format tag, channels, sample rate, byte rate, block
// align and bits per sample.
constexpr size_t PcmFormatSize = 16;
constexpr uint16_t FormatTagPcm = 1;
// "smpl": a 36-byte sampler header whose eighth word counts the loops.
constexpr size_t SamplerHeaderSize = 36;
constexpr size_t SampleLoopsField = 28;
constexpr uint32_t MaxRate = 0x7FFFFFFF;
constexpr uint32_t MaxDataSize = 0x7FFFFFFF;

[[noreturn]] void Damaged(const std::string& what, uint64_t offset) {
    throw EDamagedData("WAV: " + what + " at offset " + std::to_string(offset));
}

std::string Num(uint64_t n) {
    return std::to_string(n);
}

// A chunk id for a message: bytes other than printable ASCII (a NUL would end the message)
// as \xNN.
std::string IdText(const uint8_t* id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (id[i] >= 0x20 && id[i] < 0x7F && id[i] != '\\') {
            text += static_cast<char>(id[i]);
        } else {
            text += "\\x";
            text += digits[id[i] >> 4];
            text += digits[id[i] & 15];
        }
    }
    return text;
}

struct TFormat {
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint16_t Bits = 0;
};

TFormat ReadFormat(const uint8_t* body, uint32_t size, size_t at) {
    if (size < PcmFormatSize)
        Damaged("\"fmt \" chunk of " + Num(size) + " bytes, " + Num(PcmFormatSize) + " needed", at);
    const uint16_t tag = GetLE16(body);
    if (tag != FormatTagPcm) Damaged("format tag " + Num(tag) + " (only PCM, 1, is played)", at);
    TFormat f{GetLE16(body + 2), GetLE32(body + 4), GetLE16(body + 14)};
    if (f.Channels != 1 && f.Channels != 2) Damaged(Num(f.Channels) + " channels", at);
    if (f.Bits != 8 && f.Bits != 16) Damaged(Num(f.Bits) + " bits per sample", at);
    if (f.Rate == 0 || f.Rate > MaxRate) Damaged("sample rate " + Num(f.Rate), at);
    return f;
}

} // namespace

TWavData LoadWavBytes(std::span<const uint8_t> b) {
    if (b.size() < RiffHeaderSize) Damaged("RIFF header cut short", 0);
    if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        Damaged("not a RIFF/WAVE file", 0);
    // The chunks end where the RIFF size says; a size past the data (writers that stream
    // leave it too large) ends them at the end of the data, one below 4 (too small even for
    // "WAVE") right after the header.
    const size_t end = std::max<size_t>(
        RiffHeaderSize,
        static_cast<size_t>(std::min<uint64_t>(b.size(), uint64_t{8} + GetLE32(b.data() + 4))));

    TWavData wav;
    bool haveFormat = false;
    TFormat format;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t pos = RiffHeaderSize;
    while (end - pos >= ChunkHeaderSize) {
        const size_t at = pos;
        const uint8_t* id = b.data() + pos;
        const uint32_t size = GetLE32(b.data() + pos + 4);
        pos += ChunkHeaderSize;
        if (size > end - pos)
            Damaged("chunk \"" + IdText(id) + "\" of " + Num(size) +
                        " bytes runs past the end of the data (" + Num(end) + " bytes)",
                    at);
        const uint8_t* body = b.data() + pos;
        // The first "fmt " and the first "data" count.
        if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            format = ReadFormat(body, size, at);
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0 && !data) {
            data = body;
            dataSize = size;
            // OpenAL counts buffer sizes in a signed 32-bit number.
            if (dataSize > MaxDataSize) Damaged("\"data\" chunk of " + Num(size) + " bytes", at);
        } else if (std::memcmp(id, "smpl", 4) == 0) {
            if (size < SamplerHeaderSize)
                Damaged("\"smpl\" chunk of " + Num(size) + " bytes, " + Num(SamplerHeaderSize) +
                            " needed",
                        at);
            wav.Loop = GetLE32(body + SampleLoopsField) != 0;
        }
        // A missing pad byte after the last chunk is forgiven.
        pos += std::min<size_t>(size + (size & 1u), end - pos);
    }
    if (!haveFormat) Damaged("no \"fmt \" chunk", RiffHeaderSize);
    if (!data) Damaged("no \"data\" chunk", RiffHeaderSize);

    const bool stereo = format.Channels == 2;
    if (format.Bits == 8)
        wav.Format = stereo ? WavFormatStereo8 : WavFormatMono8;
    else
        wav.Format = stereo ? WavFormatStereo16 : WavFormatMono16;
    wav.Rate = static_cast<int32_t>(format.Rate);
    // OpenAL takes whole sample frames only; a ragged end is dropped.
    const size_t frame = static_cast<size_t>(format.Channels) * format.Bits / 8;
    wav.Data.assign(data, data + dataSize / frame * frame);
    return wav;
}

TWavData LoadWavStream(TStream& stream) {
    int64_t left = stream.Size() - stream.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(left > 0 ? left : 0));
    bytes.resize(
        static_cast<size_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    return LoadWavBytes(bytes);
}
