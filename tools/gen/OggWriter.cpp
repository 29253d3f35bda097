/*
 * Encodes float samples into an in-memory Ogg Vorbis stream with libvorbisenc and synthesises the
 * demo's mono music. EncodeOggVorbis sets up the encoder and flushes the three header packets onto
 * pages of their own. It then feeds the samples in runs of up to 1024 frames, drains the encoder's
 * blocks into packets and pages after each run, and stops at end of stream. The tunes are built
 * one sample at a time from sines, with Bell giving each note a fading set of partials.
 */
#include "tools/gen/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// The header followed by the body is one complete Ogg page as it appears in a file.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// A note of a soft bell: a few partials that die away, with a gentle attack.
float Bell(double t, double hertz) {
    // Silence before the note starts, so callers can pass a time measured from the note's start.
    if (t < 0) return 0.0f;
    // A linear ramp over 20 ms: at t = 0.01 it gives 0.5, and from 0.02 on it gives 1.
    const double attack = std::min(1.0, t / 0.02);
    const double w = 2 * std::numbers::pi * hertz * t;
    // The second and third partials fade faster than the fundamental. Under the overall exp(-1.6
    // t) envelope, the note has dropped to about 0.2 of its level after 1 s.
    const double tone = std::sin(w) + 0.35 * std::sin(2 * w) * std::exp(-t * 3) +
                        0.15 * std::sin(3 * w) * std::exp(-t * 5);
    return static_cast<float>(attack * std::exp(-t * 1.6) * tone);
}

} // namespace

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels,
                                     int sampleRate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    // Only info exists so far, so it alone is cleared before throwing.
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("libvorbisenc refuses this channel count or sample rate");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "mossgate vrw-gen");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the generated packages the same from build to build.
    ogg_stream_init(&stream, 0x4d4f5353);

    std::vector<uint8_t> out;
    ogg_packet header, commentHeader, codebooks;
    // The identification, comment and codebook packets must enter the stream in this order.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing, rather than waiting for full pages, ends the header pages here so audio data
    // starts on a new page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

    // A trailing partial frame is dropped: 5 samples in stereo make 2 frames.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        const size_t count = std::min<size_t>(1024, frames - done);
        if (count == 0) {
            // Writing 0 frames tells the encoder the input is over, so it releases its last blocks
            // and marks the final packet as the end of stream.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // The buffer has one array per channel. Frame done + i of channel c is read from
            // position (done + i) * channels + c of the interleaved input.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * static_cast<size_t>(channels) +
                                           static_cast<size_t>(c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        // Drains every block the encoder can finish now; pageout returns only full pages and keeps
        // the rest buffered.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // After the end-of-input pass the loop ends even if no end-of-stream page has come out,
        // and the flush below writes what remains.
        if (count == 0) ended = true;
    }
    while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// 32 beats of 0.75 s make 24 s, so at 44100 Hz that is 1,058,400 samples. The 110 Hz drone makes
// 2640 whole cycles in that time.
std::vector<float> GardenTuneSamples(int sampleRate) {
    // Eight bars of a pentatonic tune, one note a beat at 80 beats a minute; the drone on A
    // makes whole cycles over the 24 s.
    const double beat = 0.75;
    const double notes[] = {440.0,  523.25, 587.33, 659.25, 587.33, 523.25, 440.0,  392.0,
                            440.0,  523.25, 659.25, 783.99, 659.25, 587.33, 523.25, 440.0,
                            392.0,  440.0,  523.25, 440.0,  392.0,  329.63, 392.0,  440.0,
                            523.25, 587.33, 523.25, 440.0,  392.0,  440.0,  0.0,    0.0};
    const size_t beats = std::size(notes);
    const size_t total = static_cast<size_t>(beat * static_cast<double>(beats) * sampleRate);
    std::vector<float> samples(total);
    for (size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double v = 0.12 * std::sin(2 * std::numbers::pi * 110.0 * t);
        // The note sounding now and the one before it, which still rings.
        const size_t n = static_cast<size_t>(t / beat);
        // k = 0 is the current note and k = 1 the previous one; k <= n skips the previous note on
        // the first beat. At t = 1.6, n = 2, so notes 2 and 1 sound.
        for (size_t k = 0; k < 2 && k <= n; ++k) {
            const size_t note = n - k;
            // Entries of 0 are rests; the two at the end let the last bell fade before the loop
            // starts again.
            if (notes[note] > 0) v += 0.3 * Bell(t - static_cast<double>(note) * beat, notes[note]);
        }
        samples[i] = static_cast<float>(v);
    }
    return samples;
}

std::vector<float> CellarDroneSamples(int sampleRate) {
    // 16 s: every partial and the swell make whole cycles, so the end meets the start.
    const double seconds = 16.0;
    const size_t total = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> samples(total);
    const double drips[] = {1.5, 6.25, 9.0, 13.75};
    for (size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // The swell makes one cycle over 16 s, between 0.2 and 1.0.
        const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * t / seconds);
        // Over 16 s these partials make 880, 1320 and 1764 cycles, all whole numbers.
        double v = swell * (0.25 * std::sin(2 * std::numbers::pi * 55.0 * t) +
                            0.12 * std::sin(2 * std::numbers::pi * 82.5 * t) +
                            0.06 * std::sin(2 * std::numbers::pi * 110.25 * t));
        // Each drip is a high bell with an extra exp(-4 (t - d)) decay; before its time d, Bell
        // returns 0.
        for (double d : drips) v += 0.15 * Bell(t - d, 1318.5) * std::exp(-(t - d) * 4);
        samples[i] = static_cast<float>(v);
    }
    return samples;
}

std::vector<float> ToneSamples(int sampleRate, double hertz, double seconds, float level) {
    // The length is truncated: 0.5 s at 44100 Hz gives 22050 samples.
    const size_t total = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> samples(total);
    for (size_t i = 0; i < total; ++i)
        samples[i] = level * static_cast<float>(std::sin(2 * std::numbers::pi * hertz *
                                                         static_cast<double>(i) / sampleRate));
    return samples;
}
