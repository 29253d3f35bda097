#pragma once
// Runs the third-party programs the generator's output is checked with (ImageMagick, sox,
// assimp) and reads what they print.
#include "tests/support/Command.h"

#include <cstdio>
#include <string>
#include <vector>

#define REQUIRE_PROGRAM(path)                                                                      \
    do {                                                                                           \
        if (!HaveProgram(path)) GTEST_SKIP() << (path) << " is not installed";                     \
    } while (0)

// An image as ImageMagick decodes it: 8-bit RGBA, top row first.
struct TDecoded {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    const uint8_t* At(int x, int y) const {
        return &Rgba[(static_cast<size_t>(y) * Width + x) * 4];
    }
};

// ImageMagick 6 keeps a TGA's rows in file order and only records where its origin is;
// -auto-orient applies that, so that row 0 is the picture's top as with every other format.
inline TDecoded DecodeWithImageMagick(const std::string& path) {
    TDecoded image;
    TToolRun size = RunTool(std::string(Identify) + " -format '%w %h' " + Quoted(path));
    if (size.Status != 0 || sscanf(size.Output.c_str(), "%d %d", &image.Width, &image.Height) != 2)
        return image;
    TToolRun raw =
        RunTool(std::string(Convert) + " " + Quoted(path) + " -auto-orient -depth 8 rgba:-");
    if (raw.Status == 0) image.Rgba.assign(raw.Output.begin(), raw.Output.end());
    return image;
}
