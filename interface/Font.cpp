#include "interface/Font.h"

#include "common/Stream.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "logic/Dialogs.h"
#include "package/DataFile.h"

#include <GL/gl.h>
#include <algorithm>

namespace {

constexpr double CellsPerRow = 16.0;
constexpr double AtlasSize = 256.0;
// The right texture edge reaches half a texel beyond the glyph.
constexpr double HalfTexel = 0.5 / AtlasSize;

void CompileGlyph(int code, int width) {
    const double cx = (code % 16) / CellsPerRow;
    const double cy = (code / 16) / CellsPerRow;
    const double off = (FontGlyphHeight - width) / 2.0 / AtlasSize;
    const double right = cx + off + width / AtlasSize + HalfTexel;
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

} // namespace

void BuildGlyphLists(TBitmapFont& font) {
    font.ListBase = glGenLists(FontGlyphCount);
    for (int c = 0; c < FontGlyphCount; ++c) {
        glNewList(font.ListBase + static_cast<GLuint>(c), GL_COMPILE);
        CompileGlyph(c, font.Widths[static_cast<size_t>(c)]);
        glEndList();
    }
}

void BuildFont() {
    TBitmapFont& font = WorldState.Gui.Font;
    font.Widths.fill(0);
    TMemoryStream table;
    // Without a usable table the glyphs have no width and text stays invisible, but the game
    // goes on; the log says why.
    if (WorldState.Package->ReadEntry("gui", "font.fnt", table) < 0) {
        Log("entry \"gui/font.fnt\" is missing: interface text is not shown", "BuildFont");
    } else {
        const std::vector<uint8_t>& bytes = table.Data();
        if (bytes.size() < FontGlyphCount)
            Log("entry \"gui/font.fnt\" holds " + std::to_string(bytes.size()) +
                    " bytes of the 256 glyph widths; the missing glyphs have no width",
                "BuildFont");
        std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), FontGlyphCount),
                    font.Widths.begin());
    }
    BuildGlyphLists(font);
}

void DrawText(int32_t x, int32_t y, const std::string& text) {
    const TBitmapFont& font = WorldState.Gui.Font;
    if (font.ListBase == 0) return;
    glBindTexture(GL_TEXTURE_2D, font.Texture);
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.05f);
    glListBase(font.ListBase);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, WorldState.Gui.SkinTexture);
}

namespace {

int32_t Advance(unsigned char c) {
    return WorldState.Gui.Font.Widths[c] + 1;
}

} // namespace

int32_t TextWidth(const std::string& text) {
    return static_cast<int32_t>(TextWidth(text, Advance));
}

std::string FitText(const std::string& text, int32_t width) {
    return FitText(text, width, Advance);
}

std::vector<std::string> WrapText(const std::string& text, int32_t width) {
    return WrapText(text, width, Advance);
}
