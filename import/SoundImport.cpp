/*
 * Turns sound files into package entries. Decode reads the bytes from memory through libsndfile's
 * virtual I/O, using TMemoryFile and the Memory callbacks. It reads 16-bit samples in blocks and
 * refuses anything unreadable, damaged, empty or too large for an entry. EncodeWav wraps the
 * samples in a 44-byte PCM WAV header, and AsWav has the player's own WAV loader check the result
 * before returning it. ImportMusic always decodes first: Ogg Vorbis keeps its original bytes and
 * stores no samples, while every other format takes the same WAV path as ImportSound.
 */
#include "import/SoundImport.h"

#include "common/ByteOrder.h"
#include "package/DataFile.h"
#include "sound/soundWav.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The header EncodeWav writes: the RIFF chunk (12 bytes), the fmt chunk (8 + 16) and the data
// chunk header (8).
constexpr size_t WavHeaderSize = 44;
// Frames per sf_readf_short call; the block buffer holds this many frames of every source channel.
constexpr sf_count_t FramesPerRead = 4096;

// libsndfile reads from the bytes in memory through its virtual I/O.
struct TMemoryFile {
    // The span views the bytes without owning them, so they must stay valid as long as the SNDFILE
    // opened on them.
    std::span<const uint8_t> Bytes;
    sf_count_t Position = 0;
};

sf_count_t MemoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<TMemoryFile*>(user)->Bytes.size());
}

// Only targets inside 0..size are accepted; any other whence counts from 0. With size 100 and
// Position 30, SEEK_CUR with offset -40 returns -1 and leaves Position as it is, while offset 70
// moves to 100.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<TMemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->Bytes.size());
    sf_count_t base = whence == SEEK_CUR ? f->Position : whence == SEEK_END ? size : 0;
    if (offset < -base || offset > size - base) return -1;
    f->Position = base + offset;
    return f->Position;
}

// Never copies past the end or a negative count. With size 100 and Position 90, a request for 4096
// reads 10, and a request at the end reads 0.
sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<TMemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->Bytes.size());
    const sf_count_t n =
        std::clamp<sf_count_t>(size - f->Position, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(out, f->Bytes.data() + f->Position, static_cast<size_t>(n));
    f->Position += n;
    return n;
}

// Files are only opened with SFM_READ, so writing reports no bytes written.
sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemoryTell(void* user) {
    return static_cast<TMemoryFile*>(user)->Position;
}

// Lets unique_ptr close the SNDFILE on every return, and also when an exception leaves Decode.
struct TCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Channels is the stored count (1 or 2). Frames counts every frame read, even when Samples stays
// empty.
struct TDecoded {
    int Channels = 0;
    int Rate = 0;
    bool Vorbis = false;
    int64_t Frames = 0;
    std::vector<int16_t> Samples; // interleaved
};

// Decodes the whole sound to 16-bit samples, at most one or two channels. With keepVorbis,
// Ogg Vorbis is decoded to its end but its samples are not kept (Frames counts them).
TDecoded Decode(const std::string& fileName, std::span<const uint8_t> bytes, size_t maxSampleBytes,
                bool keepVorbis = false) {
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    TMemoryFile memory{bytes};
    SF_INFO info{};
    // sf_open_virtual fills info with format, channels and rate. memory is declared before file,
    // so file is closed before memory goes away.
    std::unique_ptr<SNDFILE, TCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file)
        RefuseImport(fileName, std::string("it is no sound this editor reads (") +
                                   sf_strerror(nullptr) + ")");
    if (info.channels < 1 || info.samplerate < 1)
        RefuseImport(fileName, "it has " + std::to_string(info.channels) + " channels at " +
                                   std::to_string(info.samplerate) + " Hz");
    TDecoded d;
    // Three or more source channels are stored as mono; for example, 6 channels become 1.
    d.Channels = info.channels <= 2 ? info.channels : 1;
    d.Rate = info.samplerate;
    // Only Vorbis inside an Ogg container counts; other Ogg subformats take the WAV path.
    d.Vorbis = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
               (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
    // Sized for the source channel count, not the stored one, because sf_readf_short writes every
    // channel of each frame.
    std::vector<int16_t> block(static_cast<size_t>(FramesPerRead) *
                               static_cast<size_t>(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(file.get(), block.data(), FramesPerRead);
        // Zero at the end of the stream. A read error also ends the loop and is checked after it.
        if (frames <= 0) break;
        d.Frames += frames;
        // Frames still counts, so a Vorbis stream is proven to decode to its end, but no samples
        // are kept.
        if (keepVorbis && d.Vorbis) continue;
        for (sf_count_t f = 0; f < frames; ++f) {
            const int16_t* frame = &block[static_cast<size_t>(f * info.channels)];
            if (info.channels <= 2) {
                d.Samples.insert(d.Samples.end(), frame, frame + info.channels);
            } else {
                // More channels than a sound source plays: their average, as one.
                int64_t sum = 0;
                for (int c = 0; c < info.channels; ++c) sum += frame[c];
                // Integer division truncates toward zero: a frame of 100, 101 and -5 sums to 196
                // and gives 65.
                d.Samples.push_back(static_cast<int16_t>(sum / info.channels));
            }
        }
        // Checked after each block, so at most one block beyond the limit is ever held. Each
        // stored sample takes two bytes, as in the WAV data.
        if (d.Samples.size() * 2 > maxSampleBytes)
            RefuseImport(fileName, "as 16-bit WAV it would take more than the " +
                                       std::to_string(maxSampleBytes / (1024 * 1024)) +
                                       " MiB a package entry holds");
    }
    // A decoding failure that ended the loop early shows up here rather than as a short sound.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        RefuseImport(fileName, std::string("it is damaged (") + sf_strerror(file.get()) + ")");
    // Tests Frames rather than Samples, so a non-empty Vorbis stream decoded without keeping
    // samples passes.
    if (d.Frames == 0) RefuseImport(fileName, "it holds no sound");
    return d;
}

std::vector<uint8_t> EncodeWav(const TDecoded& d) {
    // Samples are interleaved at two bytes each: 1000 stereo frames give 2000 samples and a
    // dataSize of 4000.
    const auto dataSize = static_cast<uint32_t>(d.Samples.size() * 2);
    const auto channels = static_cast<uint32_t>(d.Channels);
    std::vector<uint8_t> out;
    out.reserve(WavHeaderSize + dataSize);
    auto id = [&](const char* text) { out.insert(out.end(), text, text + 4); };
    id("RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 + dataSize.
    AppendLE32(out, static_cast<uint32_t>(WavHeaderSize - 8) + dataSize);
    id("WAVE");
    id("fmt ");
    AppendLE32(out, 16);
    AppendLE16(out, 1); // PCM
    AppendLE16(out, channels);
    AppendLE32(out, static_cast<uint32_t>(d.Rate));
    // Byte rate: 44100 Hz stereo gives 44100 * 2 * 2 = 176400; the block align on the next line is
    // then 4.
    AppendLE32(out, static_cast<uint32_t>(d.Rate) * channels * 2);
    AppendLE16(out, channels * 2);
    AppendLE16(out, 16);
    id("data");
    AppendLE32(out, dataSize);
    for (int16_t s : d.Samples) AppendLE16(out, static_cast<uint16_t>(s));
    return out;
}

TImportedEntry AsWav(const std::string& folder, const std::string& fileName,
                     const TDecoded& decoded) {
    // LoadWavBytes parses the bytes as the player will; an EVrwError it raises becomes a refusal
    // naming the file.
    TImportedEntry entry{folder, ConvertedName(fileName, ".wav"), EncodeWav(decoded)};
    try {
        LoadWavBytes(entry.Bytes);
    } catch (const EVrwError& e) {
        RefuseImport(fileName, std::string("the player would refuse it: ") + e.what());
    }
    return entry;
}

// The samples may fill an entry less the header, so header plus data fits within EntrySizeLimit.
size_t SampleLimit(const std::string& folder) {
    return static_cast<size_t>(EntrySizeLimit(folder)) - WavHeaderSize;
}

} // namespace

TImportedEntry ImportSound(const std::string& fileName, std::span<const uint8_t> bytes) {
    return AsWav("soundfx", fileName, Decode(fileName, bytes, SampleLimit("soundfx")));
}

TImportedEntry ImportMusic(const std::string& fileName, std::span<const uint8_t> bytes) {
    // Decoded whole either way: a damaged stream is refused now, not when the game plays it.
    const TDecoded decoded = Decode(fileName, bytes, SampleLimit("music"), true);
    if (decoded.Vorbis) {
        // Kept Vorbis stores no samples, so Decode's sample limit never applies to it. The limit
        // is checked here against the file's own bytes instead.
        if (bytes.size() > static_cast<size_t>(EntrySizeLimit("music")))
            RefuseImport(fileName, "it is larger than a package entry holds");
        return {"music", ConvertedName(fileName, ".ogg"), {bytes.begin(), bytes.end()}};
    }
    return AsWav("music", fileName, decoded);
}
