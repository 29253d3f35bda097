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
#include <set>
#include <string>
#include <vector>

class TDataFile;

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
    TRgbaImage Atlas;
    std::array<uint8_t, 256> Widths{};
    int PixelSize = 0; // the FreeType pixel size the glyphs were rendered at
    int Baseline = 0;  // rows from the bottom of a cell to the baseline
};

// The pixel size the interface font is rendered at. The interface centres captions as if each
// character took 6 units, and the glyph rule adds one unit after every glyph: DejaVu Sans at
// this size averages about 6 units per character that way.
constexpr int FontPixelSize = 11;

// Renders every byte's glyph into its cell. Each glyph gets a box of width w (its width byte)
// that holds all its ink: the advance less the one unit the glyph rule adds after it, widened
// where the ink is wider. The box is centred in the cell, so that the ink lies within the
// texels (16 - w) / 2 to (16 - w) / 2 + w that the player samples. The baseline sits so that
// capitals are centred in the cell; every glyph's ink fits the cell's height.
// Raises EStreamError when the font cannot be opened, EInvalidOperation when the glyphs do
// not fit at that size.
TBakedFont BakeFont(const std::string& fontPath, int pixelSize = FontPixelSize);

// A further page of the font: the characters given that lie in block (code points block x 256
// to block x 256 + 255), each in cell code mod 256, on the first font's baseline. Cells of
// other characters, and of characters the font lacks, stay empty with width 0.
TBakedFont BakeFontPage(const std::string& fontPath, uint32_t block,
                        const std::set<uint32_t>& characters, int pixelSize = FontPixelSize);

// Every character of the values of the package's documents.
std::set<uint32_t> GameTextCharacters(TDataFile& package);

// Writes into the package the font pages ("gui/fontXXXX.tga" and ".fnt") holding the
// characters its texts use that the first font does not hold and the font at fontPath does.
// Returns the pages' names ("font0300").
std::vector<std::string> BakeGameFont(TDataFile& package, const std::string& fontPath,
                                      int pixelSize = FontPixelSize);

// The font file as 8-bit text of 256 width bytes.
std::vector<uint8_t> EncodeFontWidths(const TBakedFont& font);

// One face at one pixel size, for text in textures.
class TFontFace {
public:
    TFontFace(const std::string& fontPath, float pixelSize);
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    // Width of the UTF-8 text in pixels.
    float Measure(const std::string& text);
    // Draws the text with its baseline at y, starting at x (fractions honoured).
    void Draw(TRgbaImage& image, float x, float baseline, const std::string& text,
              const TColorF& color);

    struct TImpl;

private:
    std::unique_ptr<TImpl> Impl;
};
