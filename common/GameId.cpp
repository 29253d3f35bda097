/*
 * Builds a game id from two std::random_device draws combined into 64 bits, printed as 16
 * hexadecimal digits.
 */
#include "common/GameId.h"

#include <cstdint>
#include <random>

std::string NewGameId() {
    std::random_device source;
    const uint64_t id = (uint64_t{source()} << 32) ^ source();
    static const char digits[] = "0123456789abcdef";
    std::string text = "game-";
    for (int i = 0; i < 16; ++i) text += digits[(id >> (60 - 4 * i)) & 0xF];
    return text;
}
