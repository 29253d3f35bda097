// The scene's music: which track plays, read from the package; the player streams it.
#include "engine/vengine.h"

#include "common/Stream.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "xml/xml.h"

namespace {
// Source tag attached to every log line of this file.
constexpr const char* LogSource = "music";
}

// Asking for the track already playing does nothing, so the stream is not restarted. A missing
// package or entry, and any EVrwError, is only logged.
void PlayMusic(const std::string& track) {
    if (track == WorldState.Music.Track()) return;
    try {
        TMemoryStream file;
        // A negative ReadEntry result means the package has no such entry.
        if (!WorldState.Package || WorldState.Package->ReadEntry("music", track, file) < 0) {
            Log("music " + track + " is missing: the package has no entry \"music/" + track + "\"",
                LogSource);
            return;
        }
        WorldState.Music.Play(track, std::move(file.Data()));
        // The clock restarts here so that the next UpdateMusic advances only by the time since
        // this track began.
        WorldState.MusicClock = std::chrono::steady_clock::now();
        Log("music " + track, LogSource);
    } catch (const EVrwError& e) {
        Log("music " + track + " cannot be played: " + e.what(), LogSource);
    }
}

// Does nothing without scenes or with a scene index outside them. An empty music value stops the
// current track.
void StartSceneMusic() {
    if (!WorldState.Scenes || WorldState.CurrentScene < 0 ||
        WorldState.CurrentScene >= WorldState.Scenes->ChildCount())
        return;
    const std::string track =
        WorldState.Scenes->ChildAt(WorldState.CurrentScene)->ChildValue("music");
    if (track.empty())
        WorldState.Music.Stop();
    else
        PlayMusic(track);
}

void UpdateMusic() {
    const auto now = std::chrono::steady_clock::now();
    // A default time_point means the clock was never started, so the first update advances by 0
    // seconds rather than by the whole time since the clock's epoch.
    const double seconds = WorldState.MusicClock == std::chrono::steady_clock::time_point{}
                               ? 0.0
                               : std::chrono::duration<double>(now - WorldState.MusicClock).count();
    WorldState.MusicClock = now;
    WorldState.Music.Update(seconds);
}
