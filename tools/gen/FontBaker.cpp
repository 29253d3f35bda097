/*
 * Rasterises TrueType glyphs with FreeType in two ways: into the interface font's atlas of 16 x
 * 16-pixel cells with one width byte per cell, and straight into images as text. TImpl owns one
 * FreeType library and one face. Every glyph goes through Load, then Box for its measures, then
 * Render, which moves and rasterises the outline that Load left in the face's glyph slot, so each
 * Render needs its own Load. BakeFont and BakeFontPage share FirstFontBaseline, which measures the
 * 8-bit characters, and BakeCells, which places each glyph. BakeGameFont finds the package's
 * characters outside the first font and writes one page per block of 256 code points.
 */
#include "tools/gen/FontBaker.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "package/DataFile.h"
#include "xml/Utf8.h"
#include "xml/XMLReader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#ifndef VRW_FONT_DIR
// The directory that DefaultFontPath and its siblings look in, unless the build defines another.
#define VRW_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

// Vertical hinting only: stems stay crisp while horizontal positions keep their fractions,
// so a glyph can be placed on a half texel.
constexpr FT_Int32 LoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

struct TGlyphBox {
    int Left = 0, Right = 0, Top = 0, Bottom = 0; // ink in whole pixels, y up from the baseline
    float Advance = 0;
    // False for an outline with no points or an empty box, such as a space. Such a glyph still
    // gets a width, but nothing is drawn for it.
    bool HasInk = false;
};

} // namespace

// Owns the FreeType library and face and frees both on destruction. When the face fails to open,
// the constructor frees the library itself, because the destructor does not run after a throwing
// constructor.
struct TFontFace::TImpl {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;

    explicit TImpl(const std::string& path) {
        if (FT_Init_FreeType(&Library) != 0) throw EStreamError("FreeType cannot start");
        if (FT_New_Face(Library, path.c_str(), 0, &Face) != 0) {
            FT_Done_FreeType(Library);
            throw EStreamError("cannot open the font \"" + path + "\"");
        }
    }
    ~TImpl() {
        FT_Done_Face(Face);
        FT_Done_FreeType(Library);
    }

    void SetSize(float pixels) {
        // FreeType takes the char size in 26.6 fixed point. At 72 dots per inch a point equals a
        // pixel, so 11 pixels becomes 704.
        FT_Set_Char_Size(Face, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), 72, 72);
    }

    // Loads the outline of a character; false when the font has no glyph for it.
    bool Load(uint32_t code) {
        // Index 0 is FreeType's missing glyph; it counts as no glyph rather than being drawn as a
        // box.
        FT_UInt index = FT_Get_Char_Index(Face, code);
        if (index == 0) return false;
        // Only outline glyphs pass, since LoadFlags excludes embedded bitmaps and Render needs an
        // outline to translate.
        return FT_Load_Glyph(Face, index, LoadFlags) == 0 &&
               Face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    }

    TGlyphBox Box() {
        TGlyphBox box;
        // The advance is in 26.6 units, so 448 becomes 7 pixels.
        box.Advance = AsFloat(Face->glyph->advance.x) / 64.0f;
        // A glyph without points keeps its advance, with HasInk false and an empty box.
        if (Face->glyph->outline.n_points == 0) return box;
        FT_BBox cbox;
        FT_Outline_Get_CBox(&Face->glyph->outline, &cbox);
        // Floor and ceil round the control box outwards, so the whole-pixel box covers every bit
        // of ink.
        box.Left = static_cast<int>(std::floor(AsFloat(cbox.xMin) / 64.0f));
        box.Right = static_cast<int>(std::ceil(AsFloat(cbox.xMax) / 64.0f));
        box.Bottom = static_cast<int>(std::floor(AsFloat(cbox.yMin) / 64.0f));
        box.Top = static_cast<int>(std::ceil(AsFloat(cbox.yMax) / 64.0f));
        box.HasInk = box.Right > box.Left && box.Top > box.Bottom;
        return box;
    }

    // Renders the loaded outline with its origin at (x, baseline), image y growing downwards;
    // calls plot for every covered pixel.
    template <typename Plot> void Render(float x, float baseline, Plot plot) {
        // Only the fractions of x and baseline go into the outline, as 26.6 shifts; the whole
        // pixels are added back to the bitmap's position below. For x = 10.5 the outline moves
        // right by 32 units. For a baseline of 12.25 it moves by -16, because FreeType's y grows
        // upwards while the image's grows down.
        float fx = std::floor(x), fy = std::floor(baseline);
        FT_Outline_Translate(&Face->glyph->outline, static_cast<FT_Pos>(std::lround((x - fx) * 64)),
                             static_cast<FT_Pos>(std::lround((fy - baseline) * 64)));
        // Rendering replaces the outline with a bitmap of coverage bytes. On failure nothing is
        // plotted.
        if (FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& bm = Face->glyph->bitmap;
        // bitmap_top counts rows up from the origin, so it is subtracted from the baseline row to
        // get the image row of the bitmap's top.
        int left = static_cast<int>(fx) + Face->glyph->bitmap_left;
        int top = static_cast<int>(fy) - Face->glyph->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                // Pitch, not width, steps between rows, since FreeType may pad them. Zero coverage
                // is skipped, so plot only ever sees ink.
                uint8_t coverage = bm.buffer[row * bm.pitch + col];
                if (coverage)
                    plot(left + static_cast<int>(col), top + static_cast<int>(row), coverage);
            }
    }
};

std::string DefaultFontPath() {
    return VRW_FONT_DIR "/DejaVuSans.ttf";
}
std::string DefaultBoldFontPath() {
    return VRW_FONT_DIR "/DejaVuSans-Bold.ttf";
}
std::string DefaultSerifFontPath() {
    return VRW_FONT_DIR "/DejaVuSerif.ttf";
}

// Controls and 127 give 0 before the mapping. A mapped value still in 128..159 has no printable
// character, so it gives 0 as well.
uint32_t CodePoint(uint8_t byte) {
    if (byte < 32 || byte == 127) return 0;
    const uint32_t code = Windows1252Char(byte);
    return code >= 128 && code < 160 ? 0 : code;
}

namespace {

// The rows below the baseline in a cell: every glyph of the first font fits, capitals centred.
int FirstFontBaseline(TFontFace::TImpl& ft, int pixelSize) {
    // Ascent is the highest ink top and descent the deepest ink bottom over every printable byte
    // of the first font. Both are in pixels from the baseline and never below 0.
    int ascent = 0, descent = 0;
    for (int c = 0; c < 256; ++c) {
        uint32_t code = CodePoint(static_cast<uint8_t>(c));
        if (code == 0 || !ft.Load(code)) continue;
        TGlyphBox box = ft.Box();
        if (!box.HasInk) continue;
        ascent = std::max(ascent, box.Top);
        descent = std::max(descent, -box.Bottom);
    }
    // The cap height comes from 'H', or from the ascent when the font lacks that glyph.
    int capHeight = ft.Load('H') ? ft.Box().Top : ascent;
    // The baseline centres capitals in the 16 rows but is raised to clear the deepest descender.
    // Cap height 8 and descent 3 give max(3, (16 - 8 + 1) / 2) = 4. With ascent 12, 4 + 12 = 16
    // just fits; an ascent of 13 would throw.
    const int baseline = std::max(descent, (FontCellSize - capHeight + 1) / 2);
    if (baseline + ascent > FontCellSize)
        throw EInvalidOperation("the font's glyphs do not fit a cell at " +
                                std::to_string(pixelSize) + " pixels");
    return baseline;
}

// Renders the character code(c) of each cell c (0: none) on the baseline.
TBakedFont BakeCells(TFontFace::TImpl& ft, int pixelSize, int baseline,
                     const std::function<uint32_t(int)>& codeOf) {
    TBakedFont font;
    font.PixelSize = pixelSize;
    font.Baseline = baseline;
    // White everywhere, so that filtering at a glyph's edge blends towards white, not black.
    font.Atlas = TRgbaImage(FontAtlasSize, FontAtlasSize, {255, 255, 255, 0});
    // Cell c lies at column c % 16, row c / 16. A cell whose character is 0, or missing from the
    // font, keeps width 0 and stays transparent white.
    for (int c = 0; c < 256; ++c) {
        uint32_t code = codeOf(c);
        if (code == 0 || !ft.Load(code)) continue;
        TGlyphBox box = ft.Box();
        // The width is the rounded advance less the one unit the glyph rule adds, never below 0.
        // It is then widened to the ink and capped at a cell. An advance of 6.4 gives 5; ink from
        // 0 to 6 widens it to 6.
        int width = std::max(0, static_cast<int>(std::lround(box.Advance)) - 1);
        if (box.HasInk) width = std::max(width, box.Right - box.Left);
        width = std::min(width, FontCellSize);
        font.Widths[c] = static_cast<uint8_t>(width);
        if (!box.HasInk) continue;
        // The box is centred on the ink, the box centred in the cell.
        float boxLeft = AsFloat(box.Left + box.Right) / 2 - AsFloat(width) / 2;
        int cellX = (c % FontCellsPerRow) * FontCellSize;
        int cellY = (c / FontCellsPerRow) * FontCellSize;
        // With ink from 0 to 6 and width 6, boxLeft is 0 and the pen sits 5 pixels into the cell,
        // so the ink fills texels 5 to 11. line is the image row of the baseline, Baseline rows
        // above the cell's bottom edge.
        float penX = AsFloat(cellX) + AsFloat(FontCellSize - width) / 2.0f - boxLeft;
        float line = AsFloat(cellY + FontCellSize - font.Baseline);
        ft.Render(penX, line, [&](int x, int y, uint8_t coverage) {
            // Ink wider or taller than a cell is cut at the cell, never drawn into its
            // neighbour.
            if (x < cellX || x >= cellX + FontCellSize || y < cellY || y >= cellY + FontCellSize)
                return;
            TPixel& p = font.Atlas.At(x, y);
            // Alpha takes the coverage, while the colour channels stay white from the fill.
            p.A = std::max(p.A, coverage);
        });
    }
    return font;
}

// The characters of the values in a tree.
void CollectCharacters(const TXMLNode& node, std::set<uint32_t>& characters) {
    uint32_t code = 0;
    for (size_t i = 0; i < node.Value.size();)
        if (NextUtf8(node.Value, i, code)) characters.insert(code);
    for (const auto& child : node.Children()) CollectCharacters(*child, characters);
}

} // namespace

// Renders each byte's CodePoint character on the first font's own baseline. The face is freed when
// ft leaves scope, also when an exception is thrown.
TBakedFont BakeFont(const std::string& fontPath, int pixelSize) {
    TFontFace::TImpl ft(fontPath);
    ft.SetSize(AsFloat(pixelSize));
    const int baseline = FirstFontBaseline(ft, pixelSize);
    return BakeCells(ft, pixelSize, baseline,
                     [](int c) { return CodePoint(static_cast<uint8_t>(c)); });
}

// The baseline is measured from the 8-bit characters even for a page, so every page lines up with
// the first font. Cell c holds code block x 256 + c only when the set lists it; block 3, cell 0xA9
// holds 0x3A9.
TBakedFont BakeFontPage(const std::string& fontPath, uint32_t block,
                        const std::set<uint32_t>& characters, int pixelSize) {
    TFontFace::TImpl ft(fontPath);
    ft.SetSize(AsFloat(pixelSize));
    const int baseline = FirstFontBaseline(ft, pixelSize);
    return BakeCells(ft, pixelSize, baseline, [&](int c) {
        const uint32_t code = block * 256 + static_cast<uint32_t>(c);
        return characters.contains(code) ? code : 0;
    });
}

// Each listed entry of these five folders is parsed as XML and its values' characters are
// gathered. An entry that fails to read is skipped.
std::set<uint32_t> GameTextCharacters(TDataFile& package) {
    std::set<uint32_t> characters;
    for (const char* folder : {"xml", "worlds", "items", "events", "dialogs"}) {
        std::vector<std::string> names;
        package.ListEntries(folder, names);
        for (const std::string& name : names) {
            TMemoryStream text;
            if (package.ReadEntry(folder, name, text) < 0) continue;
            try {
                CollectCharacters(*TXMLStringReader(text.AsString()).Parse(), characters);
            } catch (const EVrwError&) {
                // A document that does not read shows no text in the game either.
            }
        }
    }
    return characters;
}

std::vector<std::string> BakeGameFont(TDataFile& package, const std::string& fontPath,
                                      int pixelSize) {
    std::map<uint32_t, std::set<uint32_t>> blocks;
    TFontFace::TImpl ft(fontPath);
    // A code belongs to the first font when it is below 256 or when one of the bytes 128..159 maps
    // to it. Any other code goes to its block only when this face has a glyph for it. The face is
    // never sized here, because only the glyph index is asked for.
    for (uint32_t code : GameTextCharacters(package)) {
        // The first font holds Latin-1 and Windows-1252's characters.
        bool first = code < 256;
        for (int b = 128; b < 160 && !first; ++b)
            first = Windows1252Char(static_cast<uint8_t>(b)) == code;
        if (!first && FT_Get_Char_Index(ft.Face, code) != 0) blocks[code / 256].insert(code);
    }
    std::vector<std::string> written;
    for (const auto& [block, characters] : blocks) {
        const TBakedFont page = BakeFontPage(fontPath, block, characters, pixelSize);
        char stem[16];
        // Names the page after its first code point in four hex digits: block 3 gives font0300.
        std::snprintf(stem, sizeof stem, "font%04X", block * 256);
        // The atlas is written as an uncompressed 32-bit TGA, so its alpha coverage is kept.
        TMemoryStream image(EncodeTga(page.Atlas, 32, false));
        package.WriteEntry("gui", std::string(stem) + ".tga", image);
        const std::vector<uint8_t> widths = EncodeFontWidths(page);
        TMemoryStream table(std::string(widths.begin(), widths.end()));
        package.WriteEntry("gui", std::string(stem) + ".fnt", table);
        written.push_back(stem);
    }
    return written;
}

std::vector<uint8_t> EncodeFontWidths(const TBakedFont& font) {
    return std::vector<uint8_t>(font.Widths.begin(), font.Widths.end());
}

// The face is sized once here, and Measure and Draw both use that size.
TFontFace::TFontFace(const std::string& fontPath, float pixelSize)
    : Impl(std::make_unique<TImpl>(fontPath)) {
    Impl->SetSize(pixelSize);
}

TFontFace::~TFontFace() = default;

namespace {

// The character at text[i], moving i past it; a byte that is no UTF-8 is 8-bit text.
uint32_t NextCharacter(const std::string& text, size_t& i) {
    const size_t start = i;
    uint32_t code = 0;
    if (!NextUtf8(text, i, code)) code = CodePoint(static_cast<uint8_t>(text[start]));
    // Controls and 127 come back as 0 in either reading, and both callers skip 0.
    return code < 32 || code == 127 ? 0 : code;
}

} // namespace

float TFontFace::Measure(const std::string& text) {
    float width = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = NextCharacter(text, i);
        // Sums the same advances that Draw steps by, so a measured width matches the drawn one.
        if (code != 0 && Impl->Load(code)) width += Impl->Box().Advance;
    }
    return width;
}

void TFontFace::Draw(TRgbaImage& image, float x, float baseline, const std::string& text,
                     const TColorF& color) {
    for (size_t i = 0; i < text.size();) {
        uint32_t code = NextCharacter(text, i);
        if (code == 0 || !Impl->Load(code)) continue;
        // The advance is read before Render, which turns the glyph's outline into a bitmap.
        float advance = Impl->Box().Advance;
        Impl->Render(x, baseline, [&](int px, int py, uint8_t coverage) {
            // Pixels outside the image are dropped, so text may start left of 0 or run past an
            // edge.
            if (px < 0 || py < 0 || px >= image.Width || py >= image.Height) return;
            Blend(image.At(px, py), color, coverage / 255.0f);
        });
        x += advance;
    }
}
