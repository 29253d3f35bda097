#pragma once
// Unit Font: the interface's one proportional bitmap font. A 256 x 256 texture holds 16 x 16
// glyph cells (code c in column c mod 16, row c div 16 from the top), a 256-byte table gives
// each glyph's width, and each byte value gets a display list that draws its glyph and moves
// the pen on, so that a string is drawn with one call.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int FontGlyphCount = 256;
constexpr int FontGlyphHeight = 16;

struct TBitmapFont {
    uint32_t Texture = 0;  // set by BuildInterface before BuildFont runs
    uint32_t ListBase = 0; // first of the 256 glyph lists; 0 until the font is built
    std::array<uint8_t, FontGlyphCount> Widths{};
};

// Reads the width table "gui"/"font.fnt" of the open package and compiles the glyph lists
// into WorldState's font. Needs a current rendering context. A missing or short table is
// logged; glyphs without a width byte get width 0.
void BuildFont();
// Compiles the 256 glyph lists for these widths into font (ListBase).
void BuildGlyphLists(TBitmapFont& font);
// Draws text with its first glyph's bottom-left corner at (x, y) of the current model-view
// frame, 16 units high, in the current colour; binds the skin texture again afterwards.
void DrawText(int32_t x, int32_t y, const std::string& text);

// The width text takes as DrawText draws it with the interface font: each glyph its width and
// one unit after it.
int32_t TextWidth(const std::string& text);
// text cut with "..." to at most width units of the interface font.
std::string FitText(const std::string& text, int32_t width);
// text broken into lines at most width units wide (at blanks; line breaks kept).
std::vector<std::string> WrapText(const std::string& text, int32_t width);
