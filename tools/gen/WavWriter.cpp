/*
 * Encodes float samples as 8- or 16-bit PCM WAV bytes and synthesises the kit's four sound effects
 * as float sample vectors. Each effect fills a vector sized with Samples and shapes it from sines,
 * a seeded TNoise and TLowPass filters. The caller then passes that vector, with a matching
 * TWavFormat, to EncodeWav. The noise seeds are fixed and nothing reads the clock, so the same
 * rate always yields the same samples. ChimeSamples alone returns two interleaved channels, so it
 * needs Channels = 2.
 */
#include "tools/gen/WavWriter.h"

#include "common/ByteOrder.h"
#include "common/Errors.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr uint16_t PcmFormatTag = 1;
constexpr uint32_t FmtChunkSize = 16;
constexpr uint32_t SmplChunkSize = 60; // 36-byte header and one 24-byte loop record

// Writes exactly four bytes of id, so every id passed needs at least four characters; the
// terminating zero is never written.
void PutId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

// A small deterministic noise source, so that every build writes the same bytes.
class TNoise {
public:
    explicit TNoise(uint32_t seed) : State(seed) {}
    double Next() {
        // A linear congruential step; the modulus 2^32 comes from the unsigned wraparound.
        State = State * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 2^24 - 1, are scaled into [0, 1) and then mapped onto [-1, 1).
        return (State >> 8) / double(1 << 24) * 2 - 1;
    }

private:
    uint32_t State;
};

// One-pole low-pass filter.
class TLowPass {
public:
    // Moves the output the fraction amount of the way toward the input: amount 1 follows the input
    // exactly, and smaller amounts pass only slower changes.
    double Run(double in, double amount) { return Value += (in - Value) * amount; }

private:
    double Value = 0;
};

size_t Samples(double seconds, int rate) {
    // Rounds rather than truncates, e.g. 1.2 s at 22050 Hz gives 26460 samples.
    return static_cast<size_t>(std::lround(seconds * rate));
}

} // namespace

std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, const TWavFormat& f) {
    // A sample count that is not a multiple of the channel count would leave a partial frame, so
    // it is refused along with the unsupported formats.
    if ((f.Channels != 1 && f.Channels != 2) || (f.BitsPerSample != 8 && f.BitsPerSample != 16) ||
        f.SampleRate <= 0 || samples.size() % static_cast<size_t>(f.Channels) != 0)
        throw EInvalidOperation("unsupported WAV format");
    const uint32_t bytesPerSample = static_cast<uint32_t>(f.BitsPerSample / 8);
    const uint32_t blockAlign = bytesPerSample * static_cast<uint32_t>(f.Channels);
    const uint32_t dataSize = static_cast<uint32_t>(samples.size()) * bytesPerSample;
    const uint32_t frames = static_cast<uint32_t>(samples.size() / static_cast<size_t>(f.Channels));
    // RIFF chunks must have even length. An odd dataSize only happens with 8-bit samples and an
    // odd count; one zero byte then follows the data without being counted in dataSize.
    const uint32_t pad = dataSize % 2;
    // Counts everything after the RIFF chunk's own 8-byte header: "WAVE", then each chunk's 8-byte
    // header and body. One second of 16-bit mono at 22050 Hz gives 4 + 24 + 8 + 44100 = 44136, and
    // the file is 44144 bytes, hence the reserve of riffSize + 8.
    uint32_t riffSize = 4 + (8 + FmtChunkSize) + (8 + dataSize + pad);
    if (f.Loop) riffSize += 8 + SmplChunkSize;

    std::vector<uint8_t> out;
    out.reserve(riffSize + 8);
    PutId(out, "RIFF");
    AppendLE32(out, riffSize);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    AppendLE32(out, FmtChunkSize);
    AppendLE16(out, PcmFormatTag);
    AppendLE16(out, static_cast<uint32_t>(f.Channels));
    AppendLE32(out, static_cast<uint32_t>(f.SampleRate));
    // Byte rate is the sample rate times bytes per frame: 22050 * 2 = 44100 for 16-bit mono.
    AppendLE32(out, static_cast<uint32_t>(f.SampleRate) * blockAlign);
    AppendLE16(out, blockAlign);
    AppendLE16(out, static_cast<uint32_t>(f.BitsPerSample));
    PutId(out, "data");
    AppendLE32(out, dataSize);
    for (float s : samples) {
        // Clipping before quantising keeps the rounded value inside the integer range.
        double v = std::clamp(static_cast<double>(s), -1.0, 1.0);
        if (f.BitsPerSample == 8) {
            // 8-bit PCM is unsigned around 128: -1 maps to 1, 0 to 128 and 1 to 255.
            out.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
        } else {
            // Symmetric scaling: -1 becomes -32767, so -32768 is never written.
            auto q = static_cast<int16_t>(std::lround(v * 32767));
            AppendLE16(out, static_cast<uint16_t>(q));
        }
    }
    if (pad) out.push_back(0);
    if (f.Loop) {
        PutId(out, "smpl");
        AppendLE32(out, SmplChunkSize);
        AppendLE32(out, 0); // manufacturer
        AppendLE32(out, 0); // product
        // At 22050 Hz, 1e9 / 22050 rounds to 45351 ns.
        AppendLE32(out,
                   static_cast<uint32_t>(std::lround(1e9 / f.SampleRate))); // sample period, ns
        AppendLE32(out, 60);                                                // MIDI unity note
        AppendLE32(out, 0);                                                 // pitch fraction
        AppendLE32(out, 0);                                                 // SMPTE format
        AppendLE32(out, 0);                                                 // SMPTE offset
        AppendLE32(out, 1);                                                 // one loop
        AppendLE32(out, 0);                                                 // no sampler data
        AppendLE32(out, 0);                                                 // loop cue point id
        AppendLE32(out, 0);                                                 // forward loop
        AppendLE32(out, 0);                                                 // start frame
        AppendLE32(out, frames - 1);                                        // end frame, inclusive
        AppendLE32(out, 0);                                                 // fraction
        AppendLE32(out, 0);                                                 // play forever
    }
    return out;
}

std::vector<float> HumSamples(int rate) {
    // Mains hum at 55 Hz with its harmonics, a 2 Hz throb and a faint whine; all whole
    // numbers of hertz over one second.
    std::vector<float> out(Samples(1.0, rate));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / rate;
        double hum = 0.50 * std::sin(2 * Pi * 55 * t) + 0.30 * std::sin(2 * Pi * 110 * t + 0.4) +
                     0.16 * std::sin(2 * Pi * 165 * t + 1.1) +
                     0.10 * std::sin(2 * Pi * 220 * t + 2.0);
        double throb = 0.8 + 0.2 * std::sin(2 * Pi * 2 * t);
        double whine = 0.05 * std::sin(2 * Pi * 1320 * t) * (0.5 + 0.5 * std::sin(2 * Pi * 4 * t));
        // The peak is at most (0.5 + 0.3 + 0.16 + 0.10) * 1.0 + 0.05 = 1.11, and scaling by 0.55
        // gives about 0.61, so nothing reaches the clip.
        out[i] = static_cast<float>(0.55 * (hum * throb + whine));
    }
    return out;
}

std::vector<float> DoorSamples(int rate) {
    const double creak = 0.8, slam = 0.45;
    // The whole length is rounded at once: 1.25 s at 22050 Hz gives 27563 samples, and the slam
    // fills whatever the creak loop leaves.
    std::vector<float> out(Samples(creak + slam, rate));
    // One noise source feeds both parts, so the slam's noise continues the sequence after the
    // creak's draws.
    TNoise noise(7);
    TLowPass body, rattle;
    // The hinge: a rough pulse train whose pitch wanders as the door swings.
    double phase = 0;
    for (size_t i = 0; i < Samples(creak, rate); ++i) {
        double t = double(i) / rate;
        // The slow term rises to +140 and falls to about -113 by the end of the creak, because
        // sin(1.3 pi) is about -0.81. A 7 Hz wobble of 25 Hz rides on top.
        double pitch = 180 + 140 * std::sin(Pi * t / creak * 1.3) + 25 * std::sin(2 * Pi * 7 * t);
        // Accumulating phase from the current pitch lets the frequency change without jumps in the
        // waveform, which computing sin(2 pi pitch t) directly would cause.
        phase += pitch / rate;
        // Raising the 0..1 sine to the 12th power leaves narrow peaks near each cycle's top and
        // near zero elsewhere, giving a pulse train at the pitch.
        double pulse = std::pow(0.5 + 0.5 * std::sin(2 * Pi * phase), 12.0);
        double grit = body.Run(noise.Next(), 0.3);
        // Half a sine across the creak: silent at its start and its end, loudest midway.
        double env = std::sin(Pi * t / creak);
        out[i] = static_cast<float>(0.7 * env * (pulse * (0.8 + 0.4 * grit) - 0.1));
    }
    // The slam: a low thud and a ringing rattle of the iron, both dying away.
    size_t start = Samples(creak, rate);
    for (size_t i = start; i < out.size(); ++i) {
        double t = double(i - start) / rate;
        // The thud's frequency falls from 70 Hz by 30 Hz per second. exp(-14t) brings it down to
        // about 0.2% by the end of the 0.45 s slam.
        double thud = std::sin(2 * Pi * (70 - 30 * t) * t) * std::exp(-t * 14);
        double ring = (std::sin(2 * Pi * 523 * t) * 0.5 + std::sin(2 * Pi * 1187 * t) * 0.3 +
                       std::sin(2 * Pi * 1831 * t) * 0.2) *
                      std::exp(-t * 9);
        double crack = rattle.Run(noise.Next(), 0.6) * std::exp(-t * 40);
        // The weights can sum past 1 at the strike; EncodeWav clamps whatever exceeds the range.
        out[i] = static_cast<float>(0.9 * thud + 0.25 * ring + 0.5 * crack);
    }
    return out;
}

std::vector<float> ChimeSamples(int rate) {
    const double length = 0.75;
    const size_t frames = Samples(length, rate);
    // Interleaved stereo: frame i is out[2i] for the left channel and out[2i+1] for the right.
    std::vector<float> out(frames * 2);
    // Three strikes, each a bell: inharmonic partials decaying at their own rates, panned from
    // left to right.
    const double notes[] = {1046.5, 1318.5, 1568.0};
    const double partials[][2] = {{1.0, 1.0}, {2.76, 0.45}, {5.40, 0.25}, {8.93, 0.12}};
    for (int n = 0; n < 3; ++n) {
        // Strikes start 0.12 s apart at pans 0.2, 0.5 and 0.8. Each runs to the end, so later
        // strikes add onto the decaying earlier ones.
        double at = n * 0.12, pan = 0.2 + 0.3 * n;
        for (size_t i = Samples(at, rate); i < frames; ++i) {
            double t = double(i) / rate - at;
            double v = 0;
            for (const auto& p : partials) {
                // Partials above the Nyquist frequency would fold back as false tones.
                if (notes[n] * p[0] > rate * 0.45) continue;
                // Higher partials die faster: a decay rate of 10 per second for the fundamental,
                // about 57.6 for the 8.93 partial.
                v += p[1] * std::sin(2 * Pi * notes[n] * p[0] * t) * std::exp(-t * (4 + 6 * p[0]));
            }
            // A 0.5 ms linear attack ramp keeps each strike from starting with a click.
            v *= std::min(1.0, t * 2000) * 0.3;
            // Square-root gains keep power constant across the pan. For pan 0.2 the left gain is
            // about 0.894 and the right 0.447, and their squares sum to 1.
            out[i * 2] += static_cast<float>(v * std::sqrt(1 - pan));
            out[i * 2 + 1] += static_cast<float>(v * std::sqrt(pan));
        }
    }
    return out;
}

std::vector<float> WindSamples(int rate) {
    const double length = 1.2;
    std::vector<float> out(Samples(length, rate));
    TNoise noise(11);
    TLowPass low1, low2, band;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / rate;
        // A band of noise whose centre rises and falls with the gust.
        double gust = std::sin(Pi * t / length);
        // The filter coefficient runs from 0.03 at both ends to 0.11 at the gust's height.
        double bright = 0.03 + 0.08 * gust;
        // Two low-pass stages in series cut the highs more steeply than one.
        double l = low2.Run(low1.Run(noise.Next(), bright), bright);
        // Subtracting a slower low-pass of the same signal removes its lowest part, leaving a band
        // between the two cut-offs.
        double b = l - band.Run(l, bright * 0.15);
        // Squaring the envelope makes the swell gentler at the edges, and the 3.5 gain raises the
        // filtered noise's level.
        out[i] = static_cast<float>(b * gust * gust * 3.5);
    }
    return out;
}
