// Reads arbitrary bytes as the player's settings file. A file that is read must give values in
// range and read back the same after it is written; one that is refused gives the defaults.
#include "player/Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TPlayerSettings settings;
    std::string problem;
    if (!ParseSettings(text, settings, problem)) {
        Check(!problem.empty(), "a refused file says why");
        Check(settings == TPlayerSettings{}, "a refused file gives the defaults");
        return 0;
    }
    Check(settings.Volume >= 0 && settings.Volume <= 100, "volume out of range");
    TPlayerSettings again;
    Check(ParseSettings(FormatSettings(settings), again, problem), "written settings read back");
    Check(again == settings, "written settings read back the same");
    return 0;
}
