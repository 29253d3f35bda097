#pragma once
// PCM WAV files (RIFF/WAVE with a "fmt " chunk, format tag 1) as the sound reader takes them,
// and the synthesised sound effects of the kit's games.
#include <cstdint>
#include <vector>

struct TWavFormat {
    int Channels = 1; // 1 or 2
    int SampleRate = 22050;
    int BitsPerSample = 16; // 8 (unsigned) or 16 (signed)
    // With Loop, a "smpl" chunk marks the whole sound as one loop, so that a reader that
    // honours loop points repeats it.
    bool Loop = false;
};

// Samples are floats in -1..1, interleaved when there are two channels; they are clipped to
// that range and quantised.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, const TWavFormat& format);

// The sound effects: each returns interleaved samples for its format.
// A machine's hum, one second long: every component makes whole cycles, so it loops without
// a click.
std::vector<float> HumSamples(int sampleRate);
// A door: a creaking hinge, then the slam and the rattle of iron.
std::vector<float> DoorSamples(int sampleRate);
// A chime of three bell strikes, in stereo (left and right channels interleaved).
std::vector<float> ChimeSamples(int sampleRate);
// A gust of wind through a crack: filtered noise swelling and fading.
std::vector<float> WindSamples(int sampleRate);
