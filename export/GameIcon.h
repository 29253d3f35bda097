#pragma once
// The icon an exported game shows in a desktop's menus: a square PNG drawn from the game's own
// pictures.
#include <cstdint>
#include <span>
#include <vector>

class TDataFile;

constexpr int IconSide = 256;

// 8-bit RGBA pixels, top row first.
struct TIconImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
};

// The middle square of image scaled to side x side, each pixel the mean of the source
// pixels it covers (or the nearest one when enlarging).
TIconImage SquareIcon(const TIconImage& image, int side);

// PNG, 8-bit RGBA, compressed with zlib.
std::vector<uint8_t> EncodeIconPng(const TIconImage& image);

// The game's icon: the first texture in the package that the player's readers decode, made
// square; a plain generated picture when the game has none.
TIconImage GameIcon(TDataFile& package);
