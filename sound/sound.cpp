#include "sound/sound.h"

#include "log/Logger.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace {
constexpr const char* LogSource = "sound";
float MasterGain = 1.0f;
} // namespace

void OpenSoundDevice() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        Log("No sound device could be opened; the game goes on without sound", LogSource);
        return;
    }
    // One source per sound effect of the scene: ask for more than any game holds (OpenAL Soft
    // gives 256 by default); a device that cannot give them is asked for its default.
    const ALCint attributes[] = {ALC_MONO_SOURCES, SoundSourcesWanted, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) == ALC_FALSE) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        Log("No sound context could be made on the sound device; the game goes on without sound",
            LogSource);
        return;
    }
    alListenerf(AL_GAIN, MasterGain);
}

void SetMasterVolume(float gain) {
    MasterGain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
    if (SoundDeviceOpen()) alListenerf(AL_GAIN, MasterGain);
}

void CloseSoundDevice() {
    ALCcontext* context = alcGetCurrentContext();
    if (!context) return;
    ALCdevice* device = alcGetContextsDevice(context);
    // A context may only be destroyed once it is no longer current.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

bool SoundDeviceOpen() {
    return alcGetCurrentContext() != nullptr;
}

void PlaceListener(float x, float y, float z) {
    if (!SoundDeviceOpen()) return;
    const ALfloat position[3] = {x, y, z};
    const ALfloat velocity[3] = {0.0f, 0.0f, 0.0f};
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_VELOCITY, velocity);
    alListenerfv(AL_ORIENTATION, orientation);
}
