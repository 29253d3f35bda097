#pragma once
// Music tracks decoded a piece at a time: OGG Vorbis (through libvorbisfile) or PCM WAV, from
// the track's file bytes. The player asks for one piece per buffer it refills, so a track of
// any length holds only its file and the pieces on their way to the device. No sound library
// is needed here: the checker and the tests use it as it is.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMusicDecoder {
public:
    virtual ~TMusicDecoder() = default;
    // 1 or 2.
    virtual int Channels() const = 0;
    virtual int32_t Rate() const = 0;
    // Decodes up to frames sample frames of 16-bit interleaved samples into out (room for
    // frames * Channels()); returns the frames decoded, 0 at the end of the track. Raises
    // EDamagedData where the data cannot be decoded.
    virtual size_t Read(int16_t* out, size_t frames) = 0;
    // Back to the first sample, for looping.
    virtual void Rewind() = 0;
};

// Opens the bytes as an OGG Vorbis stream ("OggS" at the start) or a WAV file; raises
// EDamagedData, naming what is wrong, for anything else or a stream that cannot be opened.
std::unique_ptr<TMusicDecoder> OpenMusic(std::vector<uint8_t> bytes);

// Opens and decodes the whole track piece by piece, to tell whether it plays to its end; ""
// when it does, else why not. Reads at most maxSeconds of it (0: all).
std::string CheckMusic(std::vector<uint8_t> bytes, double maxSeconds = 0);
