// A stand-in for the player in the exporter's tests: linked as the player is, and needing one
// library that is not the system's (zlib), so that there is something to ship.
#include <cstdio>
#include <zlib.h>

int main() {
    std::printf("zlib %s\n", zlibVersion());
    return 0;
}
