#pragma once
// Unit music: the scene's music, streamed. A track plays from its file bytes through a source
// of its own that is not placed in the scene; a few buffers of decoded samples are queued on
// it and refilled as they are played, the track starting over at its end. A new track fades
// in while the old one fades out; the same track asked for again plays on undisturbed.
// Without a sound device nothing is decoded or heard, and the player still knows its track.
#include "sound/MusicStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Buffers queued per track and the sample frames in each: about 0.75 s ahead at 44100 Hz, so
// that a slow frame (a scene loading) does not run the queue dry.
constexpr size_t MusicBufferCount = 4;
constexpr size_t MusicPieceFrames = 8192;
constexpr double MusicFadeSeconds = 1.0;

class TMusicPlayer {
public:
    TMusicPlayer();
    ~TMusicPlayer();
    TMusicPlayer(TMusicPlayer&&) noexcept;
    // The tracks of the player assigned to stop at once.
    TMusicPlayer& operator=(TMusicPlayer&&) noexcept;

    // Plays track name, whose file holds bytes. The track playing (and not fading out) goes
    // on when name is its name; otherwise it fades out while the new one fades in. Raises
    // EDamagedData (or an OpenAL error as ESoundError) when the track cannot be played; the
    // one playing then goes on.
    void Play(const std::string& name, std::vector<uint8_t> bytes);
    // Fades the track out.
    void Stop();
    // Refills the buffers played since the last call and moves the fades on by seconds. The
    // frame calls it.
    void Update(double seconds);
    // Stops everything at once and lets go of the sources (scene teardown, game end).
    void Clear();

    // The track playing or fading in; "" for none.
    const std::string& Track() const;
    // Gain of the music as a whole (the player's music volume), 0 to 1.
    void SetVolume(float volume);
    // Decoded samples queued and not yet played, in bytes, over every source: never more
    // than MusicBufferCount pieces per track.
    size_t BytesAhead() const;
    // Whether a track is still fading out.
    bool Fading() const;

    struct TVoice;

private:
    std::unique_ptr<TVoice> FCurrent;
    std::unique_ptr<TVoice> FOld;
    std::string FSilentTrack; // the track asked for while there is no device
    float FVolume = 1.0f;
};
