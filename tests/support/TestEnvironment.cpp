// Sets the variables a test program needs before anything reads them (the toolkit, the sound
// library). CTest's per-test environment cannot carry more than one variable through test
// discovery, and setting them here also serves a test program run by hand.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const bool EnvironmentSet = [] {
    std::ifstream in(VRW_TEST_ENV_FILE);
    if (!in) {
        std::fprintf(stderr, "test environment: cannot read %s\n", VRW_TEST_ENV_FILE);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
    }
    return true;
}();

}  // namespace
