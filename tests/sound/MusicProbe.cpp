// Plays music through the music player the way the game does, in a process of its own (OpenAL
// reads its configuration once per process):
//
//   music_probe FIRST SECOND LOGBASE
//
// 0.0 s: FIRST starts. 1.5 s: SECOND is asked for (a cross-fade). 2.8 s: SECOND is asked for
// again (it must play on). 4.0 s: the device closes. The frame updates every 10 ms. Prints
// "ahead=MAX bound=BOUND fading_at_2.0=0|1 fading_at_2.8=0|1".
#include "log/Logger.h"
#include "sound/music.h"
#include "sound/sound.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: music_probe FIRST SECOND LOGBASE\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    try {
        TLogSession log(argv[3]);
        OpenSoundDevice();
        size_t ahead = 0;
        size_t bound = 0;
        bool fadingEarly = false, fadingLate = true;
        {
            TMusicPlayer music;
            const auto start = Clock::now();
            auto last = start;
            auto at = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
            music.Play("first", ReadFile(argv[1]));
            bool second = false, again = false, early = false;
            while (at() < 4.0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const auto now = Clock::now();
                music.Update(std::chrono::duration<double>(now - last).count());
                last = now;
                ahead = std::max(ahead, music.BytesAhead());
                if (!second && at() >= 1.5) {
                    second = true;
                    music.Play("second", ReadFile(argv[2]));
                }
                if (!early && at() >= 2.0) {
                    early = true;
                    fadingEarly = music.Fading();
                }
                if (!again && at() >= 2.8) {
                    again = true;
                    fadingLate = music.Fading();
                    music.Play("second", ReadFile(argv[2]));
                }
            }
            // Two tracks at once during a fade, 16-bit stereo at most.
            bound = 2 * MusicBufferCount * MusicPieceFrames * 2 * 2;
        }
        CloseSoundDevice();
        std::printf("ahead=%zu bound=%zu fading_at_2.0=%d fading_at_2.8=%d\n", ahead, bound,
                    fadingEarly, fadingLate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
