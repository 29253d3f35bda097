/*
 * TMusicPlayer keeps up to two voices, FCurrent and FOld. Each TVoice joins a decoder to its own
 * OpenAL source and a fixed set of buffers that take turns on that source's queue. StartVoice
 * builds a voice and queues its first pieces. Play and Stop only swap the voices and set fade
 * directions, while Update, called each frame, moves the fades on, sets the gains and hands played
 * buffers to Refill. A voice whose fade-out reaches 0, or whose decoding fails, is dropped, which
 * frees its source.
 */
#include "sound/music.h"

#include "common/Errors.h"
#include "log/Logger.h"
#include "sound/oooal.h"
#include "sound/sound.h"

#include <AL/al.h>

#include <algorithm>
#include <array>

struct TMusicPlayer::TVoice {
    std::string Name;
    std::unique_ptr<TMusicDecoder> Decoder;
    ALuint Source = 0;
    // Generated together in StartVoice. A buffer's place in this array is the index used by Fill
    // and BufferBytes.
    std::array<ALuint, MusicBufferCount> Buffers{};
    std::vector<int16_t> Piece;
    size_t Queued = 0;      // buffers on the source
    size_t QueuedBytes = 0; // their samples
    std::array<size_t, MusicBufferCount> BufferBytes{};
    float Fade = 0.0f;     // 0 to 1
    float FadeStep = 0.0f; // per second: > 0 fading in, < 0 fading out
    bool Ended = false;    // an empty track: nothing more to queue

    ~TVoice() {
        if (!Source) return;
        alSourceStop(Source);
        // Setting AL_BUFFER to 0 takes the queued buffers off the stopped source, so they can be
        // deleted next.
        alSourcei(Source, AL_BUFFER, 0);
        alDeleteSources(1, &Source);
        alDeleteBuffers(static_cast<ALsizei>(Buffers.size()), Buffers.data());
    }

    ALenum Format() const {
        return Decoder->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    }

    // Decodes the next piece into buffer, starting the track over at its end; false when the
    // track gives no samples at all.
    bool Fill(size_t index) {
        size_t frames = Decoder->Read(Piece.data(), MusicPieceFrames);
        // A read of 0 frames means the track has ended, so it starts over and the music loops. A
        // second 0 right after a rewind means the track has no samples at all.
        if (frames == 0) {
            Decoder->Rewind();
            frames = Decoder->Read(Piece.data(), MusicPieceFrames);
            if (frames == 0) return false;
        }
        // Samples are 16-bit: 8192 stereo frames make 8192 × 2 × 2 = 32768 bytes.
        const size_t bytes = frames * static_cast<size_t>(Decoder->Channels()) * 2;
        alBufferData(Buffers[index], Format(), Piece.data(), static_cast<ALsizei>(bytes),
                     Decoder->Rate());
        alSourceQueueBuffers(Source, 1, &Buffers[index]);
        BufferBytes[index] = bytes;
        QueuedBytes += bytes;
        ++Queued;
        return true;
    }

    void Refill() {
        ALint processed = 0;
        // Only buffers the source has finished are taken off, one at a time, and each is refilled
        // with the next piece at once.
        alGetSourcei(Source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(Source, 1, &buffer);
            const size_t index = static_cast<size_t>(
                std::find(Buffers.begin(), Buffers.end(), buffer) - Buffers.begin());
            // A buffer name that is not one of this voice's buffers is passed over without
            // changing the counts.
            if (index >= Buffers.size()) continue;
            QueuedBytes -= BufferBytes[index];
            BufferBytes[index] = 0;
            --Queued;
            // Once the track gives nothing, the queue is left to drain: Queued falls to 0 and the
            // source is not restarted below.
            if (!Ended && !Fill(index)) Ended = true;
        }
        // A frame slower than the queue lets the source run dry and stop: it goes on.
        ALint state = 0;
        alGetSourcei(Source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && Queued > 0) alSourcePlay(Source);
    }
};

namespace {

std::unique_ptr<TMusicPlayer::TVoice> StartVoice(const std::string& name,
                                                 std::vector<uint8_t> bytes) {
    auto voice = std::make_unique<TMusicPlayer::TVoice>();
    voice->Name = name;
    voice->Decoder = OpenMusic(std::move(bytes));
    voice->Piece.resize(MusicPieceFrames * static_cast<size_t>(voice->Decoder->Channels()));
    // Clears any earlier error, so the checks below see only the errors from these calls.
    alGetError();
    alGenSources(1, &voice->Source);
    if (alGetError() != AL_NO_ERROR) {
        // Source 0 tells ~TVoice there is nothing to delete when the throw drops the voice.
        voice->Source = 0;
        throw ESoundError("Cannot create Source");
    }
    alGenBuffers(static_cast<ALsizei>(voice->Buffers.size()), voice->Buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        // The source is deleted here and zeroed, so ~TVoice does not delete it again or touch
        // buffers that were never made.
        alDeleteSources(1, &voice->Source);
        voice->Source = 0;
        throw ESoundError("Cannot create Buffer");
    }
    // Heard the same wherever the player stands.
    alSourcei(voice->Source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(voice->Source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(voice->Source, AL_ROLLOFF_FACTOR, 0.0f);
    // Gain starts at 0, and Update raises it as the fade goes on.
    alSourcef(voice->Source, AL_GAIN, 0.0f);
    for (size_t i = 0; i < voice->Buffers.size(); ++i)
        if (!voice->Fill(i)) {
            voice->Ended = true;
            break;
        }
    // Only a track whose first read stays empty even after a rewind ends here. A track shorter
    // than the buffers still fills them by looping.
    if (voice->Queued == 0) throw EDamagedData("Music: the track holds no samples.");
    alSourcePlay(voice->Source);
    return voice;
}

} // namespace

TMusicPlayer::TMusicPlayer() = default;

TMusicPlayer::~TMusicPlayer() {
    Clear();
}

TMusicPlayer::TMusicPlayer(TMusicPlayer&&) noexcept = default;
TMusicPlayer& TMusicPlayer::operator=(TMusicPlayer&&) noexcept = default;

void TMusicPlayer::Play(const std::string& name, std::vector<uint8_t> bytes) {
    if (!SoundDeviceOpen()) {
        // The track is still checked, so that a damaged one is reported with or without sound.
        OpenMusic(std::move(bytes));
        FSilentTrack = name;
        return;
    }
    // When the same track is already current, it goes on without restarting its fade.
    if (FCurrent && FCurrent->Name == name) return;
    // The track fading out now would be a third voice: it goes at once.
    if (FOld && FOld->Name == name) {
        // The voice that was fading out comes back from whatever gain it had reached. The current
        // voice, if there is one, fades out in its place.
        std::swap(FCurrent, FOld);
        FCurrent->FadeStep = static_cast<float>(1.0 / MusicFadeSeconds);
        if (FOld) FOld->FadeStep = -static_cast<float>(1.0 / MusicFadeSeconds);
        return;
    }
    // The new voice is built before anything is moved, so a throw here leaves both voices as they
    // were.
    auto voice = StartVoice(name, std::move(bytes));
    voice->FadeStep = static_cast<float>(1.0 / MusicFadeSeconds);
    // Any FOld that was still fading is replaced here and so dropped at once.
    FOld = std::move(FCurrent);
    if (FOld) FOld->FadeStep = -static_cast<float>(1.0 / MusicFadeSeconds);
    FCurrent = std::move(voice);
    // Applies the gains and refills both voices without moving the fades.
    Update(0.0);
}

void TMusicPlayer::Stop() {
    FSilentTrack.clear();
    if (!FCurrent) return;
    // A voice that was already fading out in FOld is dropped by this move.
    FOld = std::move(FCurrent);
    FOld->FadeStep = -static_cast<float>(1.0 / MusicFadeSeconds);
}

void TMusicPlayer::Update(double seconds) {
    for (auto* slot : {&FCurrent, &FOld}) {
        TVoice* voice = slot->get();
        if (!voice) continue;
        // With FadeStep 1 per second and a 60 Hz frame of 0.0167 s, Fade rises by 0.0167 per frame
        // and reaches 1 after a second. The clamp keeps it between 0 and 1.
        voice->Fade =
            std::clamp(voice->Fade + voice->FadeStep * static_cast<float>(seconds), 0.0f, 1.0f);
        // Only a voice that is fading out is dropped at 0; a voice fading in starts at 0 and is
        // kept.
        if (voice->FadeStep < 0 && voice->Fade <= 0.0f) {
            slot->reset();
            continue;
        }
        // The gain is fade times volume: 0.5 × 0.8 gives 0.4.
        alSourcef(voice->Source, AL_GAIN, voice->Fade * FVolume);
        try {
            voice->Refill();
        } catch (const EVrwError& e) {
            // A track damaged further on than its start plays no more.
            Log("music " + voice->Name + ": " + e.what(), "music");
            slot->reset();
        }
    }
}

void TMusicPlayer::Clear() {
    FCurrent.reset();
    FOld.reset();
    FSilentTrack.clear();
}

const std::string& TMusicPlayer::Track() const {
    return FCurrent ? FCurrent->Name : FSilentTrack;
}

void TMusicPlayer::SetVolume(float volume) {
    FVolume = std::clamp(volume, 0.0f, 1.0f);
}

size_t TMusicPlayer::BytesAhead() const {
    // Adds both voices together, so during a crossfade up to twice MusicBufferCount pieces can be
    // counted.
    return (FCurrent ? FCurrent->QueuedBytes : 0) + (FOld ? FOld->QueuedBytes : 0);
}

bool TMusicPlayer::Fading() const {
    // FOld is dropped when its fade reaches 0, so this turns false after about MusicFadeSeconds of
    // Update time.
    return FOld != nullptr;
}
