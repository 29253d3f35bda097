// Plays one WAV file through the sound units the way the scene does, in a process of its
// own: OpenAL reads its configuration once per process, so each test that needs a different
// output (the wave writer, no device at all) runs this program with its own ALSOFT_CONF.
//
//   sound_probe play|idle WAVFILE LOGBASE
//
// play: opens the device, loads the file into a sound object, plays it 0.3 s, stops it,
// waits 0.5 s and closes the device. idle: the same without playing. The program log goes to
// LOGBASE.log. Prints what it saw: "device=0|1 silent=0|1 playing=0|1 stopped=0|1".
#include "log/Logger.h"
#include "sound/oooal.h"
#include "sound/sound.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "play") != 0 && std::strcmp(argv[1], "idle") != 0)) {
        std::fprintf(stderr, "usage: sound_probe play|idle WAVFILE LOGBASE\n");
        return 2;
    }
    using namespace std::chrono_literals;
    const bool play = std::strcmp(argv[1], "play") == 0;
    try {
        TLogSession log(argv[3]);
        OpenSoundDevice();
        const bool device = SoundDeviceOpen();
        bool playing = false;
        bool stopped = false;
        bool silent = false;
        {
            TAlObject sound;
            silent = sound.Silent();
            TFileStream file(argv[2], TFileMode::OpenRead);
            sound.LoadFromStream(file);
            sound.Looping = 1;
            if (play) {
                sound.Play();
                playing = sound.Playing();
                std::this_thread::sleep_for(300ms);
                sound.Stop();
                stopped = !sound.Playing();
            }
            std::this_thread::sleep_for(500ms);
            sound.Destroy();
        }
        CloseSoundDevice();
        std::printf("device=%d silent=%d playing=%d stopped=%d\n", device, silent, playing,
                    stopped);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
