/*
 * Builds and draws the interface's bitmap font with OpenGL display lists. BuildFont reads the
 * first font's width table and compiles one list per cell plus a replacement box. It then scans
 * the package's "gui" entries for further pages, each with its own texture, widths and lists.
 * FindGlyph maps a code point to a page and cell, falling back to the first font's cells 128..159
 * through Windows-1252. DrawText decodes UTF-8 and sends consecutive glyphs of one page in a
 * single glCallLists call. GlyphAdvance gives the matching widths to the shared layout helpers
 * behind TextWidth, FitText and WrapText.
 */
#include "interface/Font.h"

#include "assets/Textures.h"
#include "common/Stream.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "logic/Dialogs.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"
#include "xml/Utf8.h"

#include "render/GLSubset.h"
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double CellsPerRow = 16.0;
constexpr double AtlasSize = 256.0;
// The right texture edge reaches half a texel beyond the glyph.
constexpr double HalfTexel = 0.5 / AtlasSize;

void CompileGlyph(int code, int width) {
    // Column and row as fractions of the atlas: code 65 sits in column 1, row 4, so cx = 0.0625
    // and cy = 0.25.
    const double cx = (code % 16) / CellsPerRow;
    const double cy = (code / 16) / CellsPerRow;
    // Centres the glyph horizontally in its 16-unit cell; width 6 gives off = 5/256.
    const double off = (FontGlyphHeight - width) / 2.0 / AtlasSize;
    const double right = cx + off + width / AtlasSize + HalfTexel;
    // Texture v counts from the bottom, so the top atlas row spans 1 - 1/16 to 1. For code 65,
    // bottom is 0.6875 and top is 0.75.
    const double bottom = 1.0 - cy - 1.0 / CellsPerRow;
    const double top = 1.0 - cy;
    glBegin(GL_QUADS);
    glTexCoord2d(cx + off, bottom);
    glVertex2i(0, 0);
    glTexCoord2d(right, bottom);
    glVertex2i(width, 0);
    glTexCoord2d(right, top);
    glVertex2i(width, FontGlyphHeight);
    glTexCoord2d(cx + off, top);
    glVertex2i(0, FontGlyphHeight);
    glEnd();
    // The next glyph starts one unit after this one.
    glTranslated(width + 1, 0, 0);
}

uint32_t CompileLists(const std::array<uint8_t, FontGlyphCount>& widths) {
    // Cell c is list base + c, which DrawText relies on when it sets glListBase and passes cells
    // as bytes.
    const uint32_t base = glGenLists(FontGlyphCount);
    for (int c = 0; c < FontGlyphCount; ++c) {
        glNewList(base + static_cast<GLuint>(c), GL_COMPILE);
        CompileGlyph(c, widths[static_cast<size_t>(c)]);
        glEndList();
    }
    return base;
}

// An outlined box in the current colour, untextured, so that a missing character is seen
// whatever the font holds.
void CompileReplacement(uint32_t list) {
    glNewList(list, GL_COMPILE);
    // GL_TEXTURE_2D is switched off inside the list and restored when the list ends, so later
    // glyphs stay textured.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    // Four one-unit bars form a box from x 1 to 7 and y 2 to 13.
    const int left = 1, right = ReplacementGlyphWidth - 1, low = 2, high = 13;
    glBegin(GL_QUADS);
    for (const auto& [x0, y0, x1, y1] : {std::array<int, 4>{left, low, right, low + 1},
                                         std::array<int, 4>{left, high - 1, right, high},
                                         std::array<int, 4>{left, low, left + 1, high},
                                         std::array<int, 4>{right - 1, low, right, high}}) {
        glVertex2i(x0, y0);
        glVertex2i(x1, y0);
        glVertex2i(x1, y1);
        glVertex2i(x0, y1);
    }
    glEnd();
    glPopAttrib();
    // Moves the pen the 9 units GlyphAdvance reports for a missing character.
    glTranslated(ReplacementGlyphWidth + 1, 0, 0);
    glEndList();
}

// Reads a width table; false, with a log line, when it is missing or short.
bool ReadWidths(const std::string& entry, std::array<uint8_t, FontGlyphCount>& widths) {
    // Zeroed first, so with a missing or short table the affected glyphs have width 0, and
    // FindGlyph treats printable ones as absent.
    widths.fill(0);
    TMemoryStream table;
    if (WorldState.Package->ReadEntry("gui", entry, table) < 0) {
        Log("entry \"gui/" + entry + "\" is missing: interface text is not shown", "BuildFont");
        return false;
    }
    const std::vector<uint8_t>& bytes = table.Data();
    // A short table is still used: its bytes fill the first cells, the rest stay 0, and true is
    // returned.
    if (bytes.size() < FontGlyphCount)
        Log("entry \"gui/" + entry + "\" holds " + std::to_string(bytes.size()) +
                " bytes of the 256 glyph widths; the missing glyphs have no width",
            "BuildFont");
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), FontGlyphCount), widths.begin());
    return true;
}

// The block a page entry's name stands for ("font0300.fnt" -> 3); false for other names.
bool PageBlock(const std::string& name, uint32_t& block) {
    // "font" plus 4 to 6 hex digits plus ".fnt" makes 12 to 14 characters.
    if (name.size() < 12 || name.size() > 14 || !StartsText("font", name) ||
        !EndsText(".fnt", name))
        return false;
    const std::string hex = name.substr(4, name.size() - 8);
    int32_t first = 0;
    // Only block-aligned values above 0 count. "font0310" is refused because it does not start a
    // block, and block 0 is refused because the first font serves it.
    if (!TryStrToInt("$" + hex, first) || first <= 0 || first > 0x10FFFF || first % 256 != 0)
        return false;
    block = static_cast<uint32_t>(first) / 256;
    return true;
}

void LoadPages(TBitmapFont& font) {
    std::vector<std::string> names;
    WorldState.Package->ListEntries("gui", names);
    for (const std::string& name : names) {
        uint32_t block = 0;
        // A block already loaded is skipped, so only the first listed entry for a block is used.
        if (!PageBlock(name, block) || font.Pages.contains(block)) continue;
        // The limit counts pages actually loaded, so entries skipped as unreadable take no place.
        if (font.Pages.size() >= FontMaxPages) {
            Log("more than " + std::to_string(FontMaxPages) + " font pages: \"gui/" + name +
                    "\" and those after it are not used",
                "BuildFont");
            break;
        }
        TFontPage page;
        TMemoryStream image;
        // A page needs both its width table and its texture. Without either it is skipped, and its
        // characters fall back to Windows-1252 or the box.
        if (!ReadWidths(name, page.Widths) ||
            WorldState.Package->ReadEntry("gui", FontPageEntry(block, ".tga"), image) < 0)
            continue;
        // ReadEntry left the position after the data, so this rewinds before LoadTexture reads.
        image.SetPosition(0);
        LoadTexture(".TGA", image, page.Texture, FontPageEntry(block, ".tga"));
        // Lists are compiled only once a texture has loaded, so a failed page leaves no display
        // lists.
        if (page.Texture == 0) continue;
        page.ListBase = CompileLists(page.Widths);
        font.Pages.emplace(block, page);
    }
}

// The cell of the first font that Windows-1252 gives this character; 0 for none.
uint8_t Windows1252Cell(uint32_t code) {
    // Scans cells 128..159 and returns the first whose Windows-1252 character equals code.
    for (int b = 128; b < 160; ++b)
        if (code != static_cast<uint32_t>(b) && Windows1252Char(static_cast<uint8_t>(b)) == code)
            return static_cast<uint8_t>(b);
    return 0;
}

} // namespace

std::string FontPageEntry(uint32_t block, const char* extension) {
    char name[24];
    // The block times 256, in at least four upper-case hex digits: block 3 gives "font0300" and
    // block 0x1F6 gives "font1F600".
    std::snprintf(name, sizeof name, "font%04X%s", block * 256, extension);
    return name;
}

TGlyphPlace FindGlyph(const TBitmapFont& font, uint32_t code) {
    if (code < 256) {
        // Controls keep their cells as before; a printable character with no width is not
        // in the font.
        const bool printable = code >= 0xA0 || (code >= 0x20 && code < 0x7F);
        // Control codes (0..31, 127 and 128..159) are always found in the first font, even with
        // width 0. Printable codes need a width.
        if (printable && font.Widths[code] == 0) return {};
        return {true, 0, static_cast<uint8_t>(code)};
    }
    // Code points from 256 up use their block's page; 0x3B1 goes to block 3, cell 0xB1.
    if (const auto page = font.Pages.find(code / 256);
        page != font.Pages.end() && page->second.Widths[code % 256] > 0)
        return {true, code / 256, static_cast<uint8_t>(code % 256)};
    // The first font's Windows-1252 cell is used only if it has a width there.
    if (const uint8_t cell = Windows1252Cell(code); cell != 0 && font.Widths[cell] > 0)
        return {true, 0, cell};
    return {};
}

void BuildGlyphLists(TBitmapFont& font) {
    // The replacement box gets its own list, generated after the 256 glyph lists.
    font.ListBase = CompileLists(font.Widths);
    font.ReplacementList = glGenLists(1);
    CompileReplacement(font.ReplacementList);
}

void BuildFont() {
    TBitmapFont& font = WorldState.Gui.Font;
    // Without a usable table the glyphs have no width and text stays invisible, but the game
    // goes on; the log says why.
    ReadWidths("font.fnt", font.Widths);
    BuildGlyphLists(font);
    // Pages from an earlier build are dropped before the package's pages are loaded again.
    font.Pages.clear();
    LoadPages(font);
}

void DrawText(int32_t x, int32_t y, const std::string& text) {
    const TBitmapFont& font = WorldState.Gui.Font;
    // Nothing is drawn until BuildFont has set ListBase.
    if (font.ListBase == 0) return;
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.05f);
    // Runs of glyphs on one page go in one call.
    std::string cells;
    uint32_t runPage = 0;
    auto flush = [&] {
        if (cells.empty()) return;
        // runPage 0 means the first font. Any other value is a key FindGlyph took from Pages, so
        // at() finds it.
        const TFontPage* page = runPage == 0 ? nullptr : &font.Pages.at(runPage);
        glBindTexture(GL_TEXTURE_2D, page ? page->Texture : font.Texture);
        glListBase(page ? page->ListBase : font.ListBase);
        glCallLists(static_cast<GLsizei>(cells.size()), GL_UNSIGNED_BYTE, cells.data());
        cells.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        uint32_t code = 0;
        TGlyphPlace place;
        // A byte that starts no valid UTF-8 character is drawn from the first font's cell for that
        // byte.
        if (NextUtf8(text, i, code))
            place = FindGlyph(font, code);
        else
            place = {true, 0, static_cast<uint8_t>(text[start])};
        // The pending run is flushed before the box, so glyphs appear in the same order as the
        // text.
        if (!place.Found) {
            flush();
            glCallList(font.ReplacementList);
            continue;
        }
        // A page change flushes the run, so each call binds one texture and list base; "aβb" makes
        // three calls (first font, page 3, first font).
        if (place.Page != runPage) flush();
        runPage = place.Page;
        cells += static_cast<char>(place.Cell);
    }
    flush();
    glPopMatrix();
    // flush left a font texture bound, so the skin texture the interface draws with is bound
    // again.
    glBindTexture(GL_TEXTURE_2D, WorldState.Gui.SkinTexture);
}

int32_t GlyphAdvance(uint32_t code) {
    const TBitmapFont& font = WorldState.Gui.Font;
    // Before the font is built nothing is drawn; layout still gets a unit a character.
    if (font.ListBase == 0) return 1;
    const TGlyphPlace place = FindGlyph(font, code);
    // A missing character takes the box plus one unit: 9.
    if (!place.Found) return ReplacementGlyphWidth + 1;
    if (place.Page == 0) return font.Widths[place.Cell] + 1;
    return font.Pages.at(place.Page).Widths[place.Cell] + 1;
}

int32_t TextWidth(const std::string& text) {
    return static_cast<int32_t>(TextWidth(text, GlyphAdvance));
}

std::string FitText(const std::string& text, int32_t width) {
    return FitText(text, width, GlyphAdvance);
}

std::vector<std::string> WrapText(const std::string& text, int32_t width) {
    return WrapText(text, width, GlyphAdvance);
}
