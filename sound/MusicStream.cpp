/*
 * OpenMusic picks a decoder by the file's first four bytes and returns a TMusicDecoder that turns
 * the track into 16-bit interleaved frames on each Read. The Vorbis decoder keeps the whole file
 * in a TMemorySource, which libvorbisfile reads, seeks and tells through three callbacks. The WAV
 * decoder parses the file once and converts its stored samples only as they are asked for.
 * CheckMusic drives either decoder to the end, or to a time limit, and turns a raised error into
 * its message.
 */
#include "sound/MusicStream.h"

#include "common/Errors.h"
#include "sound/soundWav.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// libvorbisfile reads through these from the bytes held in memory.
struct TMemorySource {
    // The whole file. ReadSource and SeekSource keep Position between 0 and Bytes.size().
    std::vector<uint8_t> Bytes;
    size_t Position = 0;
};

size_t ReadSource(void* ptr, size_t size, size_t count, void* source) {
    auto* s = static_cast<TMemorySource*>(source);
    if (size == 0) return 0;
    // Only whole items are copied: with size 4 and 10 bytes left, 2 items (8 bytes) go out and 2
    // bytes stay for a later call. A return of 0 at the end tells libvorbisfile the data is over.
    const size_t items = std::min(count, (s->Bytes.size() - s->Position) / size);
    std::memcpy(ptr, s->Bytes.data() + s->Position, items * size);
    s->Position += items * size;
    return items;
}

int SeekSource(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<TMemorySource*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(s->Position);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(s->Bytes.size());
    else if (whence != SEEK_SET)
        return -1;
    // Checks that base + offset cannot overflow before it is formed. A target before 0 or past the
    // end fails with -1 and leaves Position as it was.
    if (offset > std::numeric_limits<ogg_int64_t>::max() - base) return -1;
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(s->Bytes.size())) return -1;
    s->Position = static_cast<size_t>(to);
    return 0;
}

long TellSource(void* source) {
    return static_cast<long>(static_cast<TMemorySource*>(source)->Position);
}

class TVorbisDecoder : public TMusicDecoder {
public:
    // libvorbisfile keeps the address of the Source member, which is why copying is deleted. No
    // close callback is given because the bytes are owned by the decoder.
    explicit TVorbisDecoder(std::vector<uint8_t> bytes) {
        Source.Bytes = std::move(bytes);
        const ov_callbacks callbacks{ReadSource, SeekSource, nullptr, TellSource};
        if (ov_open_callbacks(&Source, &File, nullptr, 0, callbacks) != 0)
            throw EDamagedData("Music: not an OGG Vorbis stream that can be opened.");
        const vorbis_info* info = ov_info(&File, -1);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 ||
            info->rate > 192000) {
            // The constructor throws here, so the destructor will not run, and File must be
            // cleared by hand.
            ov_clear(&File);
            throw EDamagedData("Music: only OGG Vorbis streams of 1 or 2 channels are played.");
        }
        FChannels = info->channels;
        FRate = static_cast<int32_t>(info->rate);
        Link = 0;
    }
    ~TVorbisDecoder() override { ov_clear(&File); }
    TVorbisDecoder(const TVorbisDecoder&) = delete;
    TVorbisDecoder& operator=(const TVorbisDecoder&) = delete;

    int Channels() const override { return FChannels; }
    int32_t Rate() const override { return FRate; }

    size_t Read(int16_t* out, size_t frames) override {
        const size_t frameBytes = static_cast<size_t>(FChannels) * 2;
        size_t done = 0;
        // A hole in the stream (OV_HOLE) is passed over; a chained stream whose later link
        // has another layout is cut there.
        int holes = 0;
        while (done < frames) {
            // Asks for the bytes still wanted, at most 1 MiB per call. ov_read decodes
            // little-endian (0), 16-bit (2), signed (1) samples and reports in section which link
            // the bytes came from.
            const size_t want = std::min<size_t>((frames - done) * frameBytes, 1 << 20);
            int section = 0;
            const long got = ov_read(&File, reinterpret_cast<char*>(out + done * FChannels),
                                     static_cast<int>(want), 0, 2, 1, &section);
            if (got == 0) break;
            // Up to 63 holes are skipped; the 64th falls through to the negative check and raises.
            if (got == OV_HOLE && ++holes < 64) continue;
            if (got < 0) throw EDamagedData("Music: the OGG Vorbis stream is damaged.");
            if (section != Link) {
                const vorbis_info* info = ov_info(&File, section);
                // A new link is accepted only when its channels and rate match the current ones.
                // Otherwise Read stops here, and the bytes from this call are not counted.
                if (!info || info->channels != FChannels || info->rate != FRate) break;
                Link = section;
            }
            // got is in bytes: 4096 bytes of stereo is 4096 / 4 = 1024 frames.
            done += static_cast<size_t>(got) / frameBytes;
        }
        return done;
    }

    void Rewind() override {
        // Seeks to raw byte 0, which lies in link 0 again.
        if (ov_raw_seek(&File, 0) != 0)
            throw EDamagedData("Music: the OGG Vorbis stream is damaged.");
        Link = 0;
    }

private:
    TMemorySource Source;
    OggVorbis_File File{};
    int FChannels = 0;
    int32_t FRate = 0;
    // The link whose layout was last accepted, compared with section after each ov_read.
    int Link = 0;
};

// A WAV track is PCM as it stands: its samples are handed out a piece at a time.
class TWavDecoder : public TMusicDecoder {
public:
    explicit TWavDecoder(const std::vector<uint8_t>& bytes) : Wav(LoadWavBytes(bytes)) {
        // The two stereo formats give 2 channels and every other format gives 1; Eight marks the
        // two 8-bit formats.
        FChannels = Wav.Format == WavFormatStereo8 || Wav.Format == WavFormatStereo16 ? 2 : 1;
        Eight = Wav.Format == WavFormatMono8 || Wav.Format == WavFormatStereo8;
        if (Wav.Rate <= 0 || Wav.Rate > 192000)
            throw EDamagedData("Music: the WAV file's sample rate is out of range.");
    }
    int Channels() const override { return FChannels; }
    int32_t Rate() const override { return Wav.Rate; }
    size_t Read(int16_t* out, size_t frames) override {
        const size_t sampleBytes = Eight ? 1 : 2;
        const size_t frameBytes = sampleBytes * static_cast<size_t>(FChannels);
        // Only whole frames are handed out: a trailing partial frame is never returned, and at the
        // end count is 0.
        const size_t count = std::min(frames, (Wav.Data.size() - Position) / frameBytes);
        const uint8_t* in = Wav.Data.data() + Position;
        // 8-bit samples are unsigned around 128 and are scaled to 16 bits: 0 gives -32768, 128
        // gives 0 and 255 gives 32512. 16-bit samples are read low byte first.
        for (size_t i = 0; i < count * static_cast<size_t>(FChannels); ++i)
            out[i] = Eight ? static_cast<int16_t>((in[i] - 128) * 256)
                           : static_cast<int16_t>(in[2 * i] | in[2 * i + 1] << 8);
        Position += count * frameBytes;
        return count;
    }
    void Rewind() override { Position = 0; }

private:
    TWavData Wav;
    int FChannels = 1;
    bool Eight = false;
    size_t Position = 0;
};

} // namespace

std::unique_ptr<TMusicDecoder> OpenMusic(std::vector<uint8_t> bytes) {
    // The Vorbis decoder takes ownership of the bytes, while the WAV decoder only reads them
    // through a reference.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        return std::make_unique<TVorbisDecoder>(std::move(bytes));
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        return std::make_unique<TWavDecoder>(bytes);
    throw EDamagedData("Music: neither an OGG Vorbis stream nor a WAV file.");
}

std::string CheckMusic(std::vector<uint8_t> bytes, double maxSeconds) {
    try {
        const std::unique_ptr<TMusicDecoder> decoder = OpenMusic(std::move(bytes));
        std::vector<int16_t> piece(4096 * static_cast<size_t>(decoder->Channels()));
        // limit is counted in frames. For example, 2 s at 44100 Hz is 88200 frames, reached after
        // 22 pieces of 4096 (90112). With maxSeconds 0, limit stays 0 and the loop reads to the
        // end.
        const double limit = maxSeconds > 0 ? maxSeconds * decoder->Rate() : 0;
        double frames = 0;
        size_t got = 0;
        while ((got = decoder->Read(piece.data(), 4096)) > 0)
            if ((frames += static_cast<double>(got)) >= limit && limit > 0) break;
        if (frames == 0) return "Music: the track holds no samples.";
    } catch (const EVrwError& e) {
        // An EVrwError raised while opening or decoding becomes the returned text; success returns
        // an empty string.
        return e.what();
    }
    return {};
}
