#pragma once
// Images as the generator draws them (8-bit RGBA, top row first) and their encodings: the
// uncompressed 24-bit BMP and the 24/32-bit TGA (raw or run-length encoded) that the texture
// reader accepts, and PNG for previews.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TPixel {
    uint8_t R = 0, G = 0, B = 0, A = 255;
    bool operator==(const TPixel&) const = default;
};

class TRgbaImage {
public:
    TRgbaImage() = default;
    TRgbaImage(int width, int height, TPixel fill = {});

    int Width = 0;
    int Height = 0;
    // Row-major, row 0 at the top of the picture.
    std::vector<TPixel> Pixels;

    TPixel& At(int x, int y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
    const TPixel& At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    // Coordinates taken modulo the size: tileable textures draw across their edges.
    TPixel& Wrapped(int x, int y);
};

// Windows bitmap: 14-byte file header, 40-byte information header, no colour table,
// blue-green-red rows bottom row first, each padded to 4 bytes.
std::vector<uint8_t> EncodeBmp24(const TRgbaImage& image);

// Truevision Targa, true colour (type 2) or run-length encoded true colour (type 10), with no
// identification field and no colour map. Rows are stored bottom row first (origin bit clear),
// which readers that ignore the origin bit and readers that honour it both show upright.
// bits is 24 (alpha dropped) or 32.
std::vector<uint8_t> EncodeTga(const TRgbaImage& image, int bits, bool rle);

// PNG, 8-bit RGBA, deflate in stored blocks: big but needs no compression library.
std::vector<uint8_t> EncodePng(const TRgbaImage& image);
