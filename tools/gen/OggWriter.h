#pragma once
// OGG Vorbis files, through libvorbisenc, and the synthesised music of the kit's games.
#include <cstdint>
#include <vector>

// Samples are floats in -1..1, interleaved when there are two channels. Quality runs from
// -0.1 to 1 as libvorbisenc's variable bit rate takes it.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels,
                                     int sampleRate, float quality = 0.3f);

// The demo's music, mono. Each is a whole number of bars that ends where it began, so it
// loops without a click.
// A slow tune on a soft bell over a low drone, for the courtyard and its garden.
std::vector<float> GardenTuneSamples(int sampleRate);
// A dark drone with a slow swell and distant drips, for the cellar.
std::vector<float> CellarDroneSamples(int sampleRate);
// A plain tone of frequency hertz, seconds long, for tests.
std::vector<float> ToneSamples(int sampleRate, double hertz, double seconds, float level = 0.5f);
