#pragma once
// Unit Font: the interface's one proportional bitmap font. A 256 x 256 texture holds 16 x 16
// glyph cells (code c in column c mod 16, row c div 16 from the top), a 256-byte table gives
// each glyph's width, and each cell gets a display list that draws its glyph and moves the
// pen on, so that a run of text is drawn with one call.
//
// Text is UTF-8. The first font ("gui/font.tga", "gui/font.fnt") holds Latin-1, with
// Windows-1252's characters in cells 128..159. Further pages hold the characters of other
// blocks of 256 code points: "gui/fontXXXX.tga" and "gui/fontXXXX.fnt", XXXX the block's first
// code point in upper-case hexadecimal (4 to 6 digits, "font0300" for U+0300..U+03FF), in
// the same layout. A character no page holds is drawn as an empty box.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

constexpr int FontGlyphCount = 256;
constexpr int FontGlyphHeight = 16;
// The most further pages a game's font may have (65,536 characters).
constexpr size_t FontMaxPages = 256;
// The box drawn for a character no page holds: its width and the unit after it.
constexpr int ReplacementGlyphWidth = 8;

struct TFontPage {
    uint32_t Texture = 0;
    uint32_t ListBase = 0;
    std::array<uint8_t, FontGlyphCount> Widths{};
};

struct TBitmapFont {
    uint32_t Texture = 0;  // set by BuildInterface before BuildFont runs
    uint32_t ListBase = 0; // first of the 256 glyph lists; 0 until the font is built
    std::array<uint8_t, FontGlyphCount> Widths{};
    // Block number (code point / 256) -> its page.
    std::map<uint32_t, TFontPage> Pages;
    uint32_t ReplacementList = 0;
};

// The entry names of the page for a block of code points ("font0300.tga", "font0300.fnt").
std::string FontPageEntry(uint32_t block, const char* extension);

// Where a character's glyph is: Page 0 for the first font, else the block's page; Cell its
// cell. Found false when no page holds it (the box is drawn).
struct TGlyphPlace {
    bool Found = false;
    uint32_t Page = 0;
    uint8_t Cell = 0;
};
TGlyphPlace FindGlyph(const TBitmapFont& font, uint32_t code);

// Reads the width table "gui"/"font.fnt" of the open package and compiles the glyph lists
// into WorldState's font, then loads the further pages the package holds. Needs a current
// rendering context. A missing or short table is logged; glyphs without a width byte get
// width 0.
void BuildFont();
// Compiles the 256 glyph lists for these widths into font (ListBase) and the box.
void BuildGlyphLists(TBitmapFont& font);
// Draws UTF-8 text with its first glyph's bottom-left corner at (x, y) of the current
// model-view frame, 16 units high, in the current colour; binds the skin texture again
// afterwards. A byte that starts no UTF-8 character is drawn as the first font's glyph for it,
// as 8-bit text always was.
void DrawText(int32_t x, int32_t y, const std::string& text);

// The units a character takes as DrawText draws it: its glyph's width and one unit after it,
// or the box for a character no page holds.
int32_t GlyphAdvance(uint32_t code);
// The width text takes as DrawText draws it with the interface font: each glyph its width and
// one unit after it.
int32_t TextWidth(const std::string& text);
// text cut with "..." to at most width units of the interface font.
std::string FitText(const std::string& text, int32_t width);
// text broken into lines at most width units wide (at blanks; line breaks kept).
std::vector<std::string> WrapText(const std::string& text, int32_t width);
