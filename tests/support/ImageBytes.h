#pragma once
// Small images for the tests that load textures from a package: uncompressed 24-bit bitmaps
// and 32-bit Targa images, stored bottom row first.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TRGB {
    uint8_t R = 0, G = 0, B = 0;
};

// colour(x, y) gives the pixel, y counted from the bottom row.
using TPixelFunction = std::function<TRGB(int x, int y)>;

inline void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

inline std::string BitmapBytes(int width, int height, const TPixelFunction& colour) {
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string b = "BM";
    PutLittleEndian(b, static_cast<uint32_t>(54 + stride * height), 4);
    PutLittleEndian(b, 0, 4);
    PutLittleEndian(b, 54, 4);
    PutLittleEndian(b, 40, 4);
    PutLittleEndian(b, static_cast<uint32_t>(width), 4);
    PutLittleEndian(b, static_cast<uint32_t>(height), 4);
    PutLittleEndian(b, 1, 2);
    PutLittleEndian(b, 24, 2);
    b.resize(54, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const TRGB c = colour(x, y);
            b += {static_cast<char>(c.B), static_cast<char>(c.G), static_cast<char>(c.R)};
        }
        b.append(static_cast<size_t>(stride - width * 3), '\0');
    }
    return b;
}

// alpha(x, y) gives each pixel's opacity.
inline std::string TargaBytes(int width, int height, const TPixelFunction& colour,
                              const std::function<uint8_t(int x, int y)>& alpha) {
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLittleEndian(b, static_cast<uint32_t>(width), 2);
    PutLittleEndian(b, static_cast<uint32_t>(height), 2);
    b += {32, 8};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const TRGB c = colour(x, y);
            b += {static_cast<char>(c.B), static_cast<char>(c.G), static_cast<char>(c.R),
                  static_cast<char>(alpha(x, y))};
        }
    }
    return b;
}

inline std::string TargaBytes(int width, int height, const TPixelFunction& colour) {
    return TargaBytes(width, height, colour, [](int, int) { return uint8_t{255}; });
}

// Two colours in squares of size texels.
inline TPixelFunction Checker(TRGB a, TRGB b, int size = 1) {
    return [=](int x, int y) { return (x / size + y / size) % 2 ? b : a; };
}
