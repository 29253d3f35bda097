#pragma once
// The interface font, rasterised at build time from a TrueType font with FreeType: a 256 x 256
// atlas of 16 x 16 cells (code c in column c % 16, row c / 16 from the top) holding white
// glyphs whose alpha is their coverage, and a table of 256 glyph widths. Also draws text into
// textures.
#include "tools/gen/ImageWriter.h"
#include "tools/gen/Paint.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The font every generated asset uses (Debian's fonts-dejavu-core).
std::string DefaultFontPath();
std::string DefaultBoldFontPath();
std::string DefaultSerifFontPath();

constexpr int FontCellSize = 16;
constexpr int FontCellsPerRow = 16;
constexpr int FontAtlasSize = FontCellSize * FontCellsPerRow;

// The character a byte of interface text stands for: Latin-1, with the printable characters of
// Windows-1252 in 128..159. 0 for the bytes that have no glyph (controls, 127, the gaps of
// Windows-1252).
uint32_t CodePoint(uint8_t byte);

struct TBakedFont {
    TImage Atlas;
    std::array<uint8_t, 256> Widths{};
    int PixelSize = 0; // the FreeType pixel size the glyphs were rendered at
    int Baseline = 0;  // rows from the bottom of a cell to the baseline
};

// Renders every byte's glyph at the largest pixel size at which all of them fit a cell's
// height. A glyph of width w is centred in its cell, so that its ink lies within the texels
// (16 - w) / 2 to (16 - w) / 2 + w of the cell; w covers the advance and the ink.
// Raises EStreamError when the font cannot be opened.
TBakedFont BakeFont(const std::string& fontPath);

// The font file as 8-bit text of 256 width bytes.
std::vector<uint8_t> EncodeFontWidths(const TBakedFont& font);

// One face at one pixel size, for text in textures.
class TFontFace {
public:
    TFontFace(const std::string& fontPath, float pixelSize);
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    // Width of the text in pixels (Latin-1 bytes).
    float Measure(const std::string& text);
    // Draws the text with its baseline at y, starting at x (fractions honoured).
    void Draw(TImage& image, float x, float baseline, const std::string& text,
              const TColorF& color);

    struct TImpl;

private:
    std::unique_ptr<TImpl> Impl;
};
