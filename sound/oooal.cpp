/*
 * TAlObject owns one OpenAL buffer and one source, which are made together and deleted together.
 * The object goes silent when no context is current at construction, and then its methods only
 * keep their own fields. LoadFromStream fills the buffer and attaches it, Play and Stop drive the
 * source, and Destroy runs once, either called by hand or from the destructor.
 */
#include "sound/oooal.h"

#include "log/Logger.h"
#include "sound/soundWav.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace {

// alGetError reports the first error since it was last asked; asking before a checked call
// keeps an earlier, unchecked call's error from being blamed on it.
void ClearError() {
    alGetError();
}

void Check(const char* message) {
    if (alGetError() != AL_NO_ERROR) throw ESoundError(message);
}

} // namespace

TAlObject::TAlObject() {
    // This is decided only here: an object made silent stays silent even if a context becomes
    // current later.
    FSilent = alcGetCurrentContext() == nullptr;
    if (FSilent) return;
    ALuint name = 0;
    ClearError();
    alGenBuffers(1, &name);
    Check("Cannot create Buffer");
    // FBuffer is stored only after its check passes, so a failure leaves it 0.
    FBuffer = name;
    alGenSources(1, &name);
    if (alGetError() != AL_NO_ERROR) {
        // The destructor does not run when a constructor throws, so the buffer made above is
        // deleted here.
        alDeleteBuffers(1, &FBuffer);
        throw ESoundError("Cannot create Source");
    }
    FSource = name;
}

TAlObject::~TAlObject() {
    if (FDestroyed) return;
    try {
        Destroy();
    } catch (const ESoundError& e) {
        Log(std::string(e.what()) + " (" + Name + ")", "sound");
    }
}

void TAlObject::Destroy() {
    if (FDestroyed) return;
    // Set first, so that if a delete raises, the object is still marked done and ~TAlObject does
    // not try again.
    FDestroyed = true;
    if (FPlaying) Stop();
    if (FSilent) return;
    ClearError();
    // The source is deleted before the buffer attached to it.
    alDeleteSources(1, &FSource);
    Check("Cannot delete Source");
    alDeleteBuffers(1, &FBuffer);
    Check("Cannot delete Buffer");
}

void TAlObject::LoadFromStream(TStream& stream) {
    TWavData wav = LoadWavStream(stream);
    if (!FSilent) {
        ClearError();
        alBufferData(FBuffer, wav.Format, wav.Data.data(), wav.Size(), wav.Rate);
        Check("Cannot assign wave data to buffer");
    }
    // The loop flag is taken from the file even when silent, and reaches the source at the next
    // Play through ApplyParameters.
    Looping = wav.Loop ? 1 : 0;
    if (!FSilent) alSourcei(FSource, AL_BUFFER, static_cast<ALint>(FBuffer));
}

void TAlObject::ApplyParameters() {
    if (FSilent) return;
    alSourcef(FSource, AL_PITCH, Pitch);
    alSourcef(FSource, AL_GAIN, Gain);
    alSourcefv(FSource, AL_POSITION, Position.data());
    alSourcefv(FSource, AL_VELOCITY, Velocity.data());
    alSourcei(FSource, AL_LOOPING, Looping);
}

void TAlObject::Play() {
    if (!FSilent) alSourcePlay(FSource);
    // The parameters are applied on every Play, so changes to the public fields take effect then.
    ApplyParameters();
    FPlaying = true;
}

void TAlObject::Stop() {
    FPlaying = false;
    if (!FSilent) alSourceStop(FSource);
}

TAlObject* FindSound(const TSoundList& list, const std::string& name) {
    for (const auto& object : list)
        if (object && object->Name == name) return object.get();
    return nullptr;
}
