#include "tools/gen/FontBaker.h"

#include "common/Errors.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#ifndef VRW_FONT_DIR
#define VRW_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

// The characters of Windows-1252 in 128..159; 0 where the code page has none.
constexpr uint32_t Windows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Vertical hinting only: stems stay crisp while horizontal positions keep their fractions,
// so a glyph can be placed on a half texel.
constexpr FT_Int32 LoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

struct TGlyphBox {
    int Left = 0, Right = 0, Top = 0, Bottom = 0; // ink in whole pixels, y up from the baseline
    float Advance = 0;
    bool HasInk = false;
};

} // namespace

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
        FT_Set_Char_Size(Face, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), 72, 72);
    }

    // Loads the outline of a character; false when the font has no glyph for it.
    bool Load(uint32_t code) {
        FT_UInt index = FT_Get_Char_Index(Face, code);
        if (index == 0) return false;
        return FT_Load_Glyph(Face, index, LoadFlags) == 0 &&
               Face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    }

    TGlyphBox Box() {
        TGlyphBox box;
        box.Advance = AsFloat(Face->glyph->advance.x) / 64.0f;
        if (Face->glyph->outline.n_points == 0) return box;
        FT_BBox cbox;
        FT_Outline_Get_CBox(&Face->glyph->outline, &cbox);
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
        float fx = std::floor(x), fy = std::floor(baseline);
        FT_Outline_Translate(&Face->glyph->outline, static_cast<FT_Pos>(std::lround((x - fx) * 64)),
                             static_cast<FT_Pos>(std::lround((fy - baseline) * 64)));
        if (FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& bm = Face->glyph->bitmap;
        int left = static_cast<int>(fx) + Face->glyph->bitmap_left;
        int top = static_cast<int>(fy) - Face->glyph->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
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

uint32_t CodePoint(uint8_t byte) {
    if (byte < 32 || byte == 127) return 0;
    if (byte >= 128 && byte < 160) return Windows1252[byte - 128];
    return byte;
}

TBakedFont BakeFont(const std::string& fontPath, int pixelSize) {
    TFontFace::TImpl ft(fontPath);
    TBakedFont font;
    font.PixelSize = pixelSize;
    ft.SetSize(AsFloat(pixelSize));
    int ascent = 0, descent = 0;
    for (int c = 0; c < 256; ++c) {
        uint32_t code = CodePoint(static_cast<uint8_t>(c));
        if (code == 0 || !ft.Load(code)) continue;
        TGlyphBox box = ft.Box();
        if (!box.HasInk) continue;
        ascent = std::max(ascent, box.Top);
        descent = std::max(descent, -box.Bottom);
    }
    int capHeight = ft.Load('H') ? ft.Box().Top : ascent;
    font.Baseline = std::max(descent, (FontCellSize - capHeight + 1) / 2);
    if (font.Baseline + ascent > FontCellSize)
        throw EInvalidOperation("the font's glyphs do not fit a cell at " +
                                std::to_string(pixelSize) + " pixels");
    // White everywhere, so that filtering at a glyph's edge blends towards white, not black.
    font.Atlas = TImage(FontAtlasSize, FontAtlasSize, {255, 255, 255, 0});
    for (int c = 0; c < 256; ++c) {
        uint32_t code = CodePoint(static_cast<uint8_t>(c));
        if (code == 0 || !ft.Load(code)) continue;
        TGlyphBox box = ft.Box();
        int width = std::max(0, static_cast<int>(std::lround(box.Advance)) - 1);
        if (box.HasInk) width = std::max(width, box.Right - box.Left);
        width = std::min(width, FontCellSize);
        font.Widths[c] = static_cast<uint8_t>(width);
        if (!box.HasInk) continue;
        // The box is centred on the ink, the box centred in the cell.
        float boxLeft = AsFloat(box.Left + box.Right) / 2 - AsFloat(width) / 2;
        int cellX = (c % FontCellsPerRow) * FontCellSize;
        int cellY = (c / FontCellsPerRow) * FontCellSize;
        float penX = AsFloat(cellX) + AsFloat(FontCellSize - width) / 2.0f - boxLeft;
        float baseline = AsFloat(cellY + FontCellSize - font.Baseline);
        ft.Render(penX, baseline, [&](int x, int y, uint8_t coverage) {
            // Ink wider than a cell is cut at the cell, never drawn into its neighbour.
            if (x < cellX || x >= cellX + FontCellSize || y < cellY || y >= cellY + FontCellSize)
                return;
            TPixel& p = font.Atlas.At(x, y);
            p.A = std::max(p.A, coverage);
        });
    }
    return font;
}

std::vector<uint8_t> EncodeFontWidths(const TBakedFont& font) {
    return std::vector<uint8_t>(font.Widths.begin(), font.Widths.end());
}

TFontFace::TFontFace(const std::string& fontPath, float pixelSize)
    : Impl(std::make_unique<TImpl>(fontPath)) {
    Impl->SetSize(pixelSize);
}

TFontFace::~TFontFace() = default;

float TFontFace::Measure(const std::string& text) {
    float width = 0;
    for (char ch : text) {
        uint32_t code = CodePoint(static_cast<uint8_t>(ch));
        if (code != 0 && Impl->Load(code)) width += Impl->Box().Advance;
    }
    return width;
}

void TFontFace::Draw(TImage& image, float x, float baseline, const std::string& text,
                     const TColorF& color) {
    for (char ch : text) {
        uint32_t code = CodePoint(static_cast<uint8_t>(ch));
        if (code == 0 || !Impl->Load(code)) continue;
        float advance = Impl->Box().Advance;
        Impl->Render(x, baseline, [&](int px, int py, uint8_t coverage) {
            if (px < 0 || py < 0 || px >= image.Width || py >= image.Height) return;
            Blend(image.At(px, py), color, coverage / 255.0f);
        });
        x += advance;
    }
}
