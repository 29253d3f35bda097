#pragma once
// Unit oooal: one sound effect, an OpenAL buffer with the source that plays it.
#include "common/Errors.h"
#include "common/Stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// OpenAL refused to create, fill or delete a sound object.
class ESoundError : public EVrwError {
public:
    using EVrwError::EVrwError;
};

class TAlObject {
public:
    // Generates one buffer and one source; raises ESoundError "Cannot create Buffer" or
    // "Cannot create Source". Made while no sound device is open, the object is silent: it
    // makes no OpenAL call at all, and Play and Stop only set the playing flag, so the scene
    // treats it like any other.
    TAlObject();
    // Destroy() unless it was called; failures are logged, not raised.
    ~TAlObject();
    TAlObject(const TAlObject&) = delete;
    TAlObject& operator=(const TAlObject&) = delete;

    // Stops the sound if it is playing, then deletes the source and the buffer; raises
    // ESoundError "Cannot delete Source" or "Cannot delete Buffer".
    void Destroy();
    // Reads a WAV file (LoadWavStream: refused data raises EDamagedData), fills the buffer
    // (raises ESoundError "Cannot assign wave data to buffer"), takes the file's loop flag
    // and attaches the buffer to the source.
    void LoadFromStream(TStream& stream);
    // Hands pitch, gain, position, velocity and the loop flag to the source.
    void ApplyParameters();
    // Starts the source, applies the parameters and sets the playing flag.
    void Play();
    // Clears the playing flag and stops the source.
    void Stop();

    // True from Play to Stop, even when a sound that does not loop has ended by itself.
    bool Playing() const { return FPlaying; }
    bool Silent() const { return FSilent; }
    uint32_t Buffer() const { return FBuffer; }
    uint32_t Source() const { return FSource; }

    std::array<float, 3> Position{0.0f, 0.0f, 0.0f};
    std::array<float, 3> Velocity{0.0f, 0.0f, 0.0f};
    float Pitch = 1.0f;
    float Gain = 1.0f;
    // 0 or 1: the scene sets 1, a "play sound once" action 0; it takes effect at the next Play.
    int32_t Looping = 0;
    // The sound entry's name, by which the scene finds the object.
    std::string Name;

private:
    uint32_t FBuffer = 0;
    uint32_t FSource = 0;
    bool FPlaying = false;
    bool FSilent = false;
    bool FDestroyed = false;
};

// The scene's sounds, in the order they were loaded.
using TSoundList = std::vector<std::unique_ptr<TAlObject>>;
// The first object whose name is exactly name, or nullptr.
TAlObject* FindSound(const TSoundList& list, const std::string& name);
