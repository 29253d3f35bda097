/*
 * Paints the demo textures in software. Most are shaded per pixel through ShadeAll with a lambda
 * built from noise and hashes with fixed seeds. Grass, fence, sign and note then add polygons,
 * strokes or text on top. WoodAt is shared by the crate and the sign. RollHalf shifts a finished
 * picture by half its size with wrap, moving its centre to its corners, and is applied to the
 * fence and the note.
 */
#include "tools/gen/Textures.h"

#include "tools/gen/FontBaker.h"
#include "tools/gen/Paint.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

constexpr float Pi = 3.14159265358979f;

// Gives the fractional part, in [0, 1) for negative input too: Fract(-0.25) is 0.75, so ring
// phases stay continuous where the warp goes below zero.
float Fract(float v) {
    return v - std::floor(v);
}

// Wood: rings across the grain, bent by low-frequency noise, with fine fibres along it.
// u runs along the grain.
TColorF WoodAt(float u, float v, int rings, uint32_t seed, const TColorF& light,
               const TColorF& dark) {
    // Two noise layers with different seeds shift the ring phase, so the rings wander instead of
    // running straight.
    float warp = Fbm(u, v, 2, 3, seed) * 2.4f + Fbm(u, v, 4, 2, seed + 7) * 0.6f;
    float ring = Fract(v * AsFloat(rings) + warp);
    // band rises over the first 55% of each ring, stays full to 75%, and falls over the last
    // quarter, leaving light bands between dark lines.
    float band = SmoothStep(0.0f, 0.55f, ring) * (1 - SmoothStep(0.75f, 1.0f, ring));
    float fibre =
        ValueNoise(u * 0.5f, v, 96, seed + 13) * 0.5f + ValueNoise(u, v, 192, seed + 17) * 0.5f;
    // The mix factor stays between 0.25 and 0.85, so the wood never reaches the pure dark or light
    // colour.
    TColorF c = Mix(dark, light, 0.25f + band * 0.6f);
    return Scale(c, 0.85f + fibre * 0.25f);
}

} // namespace

// Moves each pixel half the width right and half the height down, with wrap: in a 256 square, (0,
// 0) goes to (128, 128) and (200, 10) goes to (72, 138). Each target is hit once, so the unfilled
// output ends up fully written.
TRgbaImage RollHalf(const TRgbaImage& image) {
    TRgbaImage out(image.Width, image.Height);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            out.At((x + image.Width / 2) % image.Width, (y + image.Height / 2) % image.Height) =
                image.At(x, y);
    return out;
}

TRgbaImage BrickTexture(int side) {
    const float size = AsFloat(side);
    // Eight courses of four bricks, every other course shifted by half a brick.
    const int rows = 8, perRow = 4;
    // For 256 the bricks are 64 wide and 32 high, with mortar 4.
    const float bh = size / AsFloat(rows), bw = size / AsFloat(perRow), mortar = size / 64.0f;
    TRgbaImage image(side, side);
    ShadeAll(image, [&](float x, float y) {
        // Odd rows shift by half a brick and col wraps modulo four, so the brick cut by the right
        // edge continues at the left. In row 1 of a 256 square, x 250 gives lx 26 and x 0 gives lx
        // 32, both in brick col 0.
        int row = static_cast<int>(y / bh);
        float sx = x + AsFloat(row % 2) * bw / 2;
        int col = static_cast<int>(sx / bw) % perRow;
        float lx = std::fmod(sx, bw), ly = y - AsFloat(row) * bh;
        float u = x / size, v = y / size;
        // Rough brick edges: the distance to the brick is bent by noise.
        float edge = RoundRectDistance(lx, ly, mortar / 2, mortar / 2, bw - mortar / 2,
                                       bh - mortar / 2, size / 64.0f) +
                     (Fbm(u, v, 16, 3, 5) - 0.5f) * size / 64.0f;
        float grain = Fbm(u, v, 8, 5, 11);
        TColorF mortarColor = Scale(Rgb(0xA59D8F), 0.8f + grain * 0.35f);
        if (edge > 0) {
            // Mortar is recessed: darker right beside the bricks.
            return Scale(mortarColor, 0.75f + 0.25f * SmoothStep(0, mortar, edge));
        }
        // Each of the 32 bricks gets an index from 0 to 31. Its hashes pick the brick's colour and
        // whether it is darkened, so every pixel of a brick agrees.
        uint32_t brick = static_cast<uint32_t>(row * perRow + col);
        float pick = Hash01(static_cast<int>(brick), 3, 21);
        TColorF base = Mix(Rgb(0x8E3B26), Rgb(0xB5603A), pick);
        if (Hash01(static_cast<int>(brick), 9, 21) > 0.8f) base = Mix(base, Rgb(0x4A2A22), 0.45f);
        float speck = Hash01(static_cast<int>(x), static_cast<int>(y), 31) > 0.96f ? 0.8f : 1.0f;
        TColorF c = Scale(base, (0.78f + grain * 0.45f) * speck);
        // Light from the top left: the upper edge of each brick catches it, the lower is in
        // shade.
        float depth = SmoothStep(0, size / 40.0f, -edge);
        // top is 1 just under the upper mortar and fades out a quarter brick down, brightening by
        // up to 12%. bottom darkens the lower edge by up to 18%.
        float top = 1 - SmoothStep(0, bh * 0.25f, ly - mortar / 2);
        float bottom = 1 - SmoothStep(0, bh * 0.25f, bh - mortar / 2 - ly);
        return Scale(c, (0.7f + 0.3f * depth) * (1 + 0.12f * top - 0.18f * bottom));
    });
    return image;
}

TRgbaImage CrateTexture(int side) {
    const float size = AsFloat(side);
    const TColorF light = Rgb(0xC8934F), dark = Rgb(0x7A4E24);
    const float frame = size * 0.14f, gap = size / 128.0f;
    TRgbaImage image(side, side);
    ShadeAll(image, [&](float x, float y) {
        float u = x / size, v = y / size;
        bool inFrame = x < frame || x > size - frame || y < frame || y > size - frame;
        // The diagonal brace from bottom left to top right.
        float diag = std::fabs((x - (size - y))) / std::sqrt(2.0f);
        bool inBrace = !inFrame && diag < frame * 0.55f;
        TColorF c;
        float shade = 1.0f;
        if (inBrace) {
            // along runs from 0 to 1 down the brace and becomes WoodAt's grain direction. across
            // is near zero on the brace, and adding 0.5 centres it.
            float along = (x + (size - y)) / (2 * size), across = (x - (size - y)) / (2 * size);
            c = WoodAt(along, across + 0.5f, 3, 41, light, dark);
            shade = 1 - 0.35f * SmoothStep(frame * 0.4f, frame * 0.55f, diag);
        } else if (inFrame) {
            // Side boards stop half a frame from the top and bottom, so each corner is split at
            // half the frame height.
            bool vertical =
                (x < frame || x > size - frame) && y > frame * 0.5f && y < size - frame * 0.5f;
            c = vertical ? WoodAt(v, u * 4, 2, 43, light, dark)
                         : WoodAt(u, v * 4, 2, 47, light, dark);
            float dx = std::min(x, size - x), dy = std::min(y, size - y);
            // inner is the distance from the board's centre line; shade falls from 1.05 there to
            // 0.75 toward the board's edges.
            float inner = vertical ? std::fabs(dx - frame / 2) : std::fabs(dy - frame / 2);
            shade = 1.05f - 0.3f * SmoothStep(frame * 0.3f, frame * 0.5f, inner);
        } else {
            // Three boards behind the brace, with dark gaps between them.
            float board = (y - frame) / ((size - 2 * frame) / 3);
            int index = static_cast<int>(board);
            float within = Fract(board);
            c = Scale(WoodAt(u, v * 2 + AsFloat(index) * 0.37f, 3,
                             53 + static_cast<uint32_t>(index), light, dark),
                      0.82f + 0.08f * AsFloat(index));
            // The first two gaps of each board, 4 texels for 256, form the dark joint.
            if (within * ((size - 2 * frame) / 3) < gap * 2) shade = 0.35f;
            shade *= 0.85f;
        }
        // Nails at the frame's corners.
        for (float nx : {frame / 2, size - frame / 2})
            for (float ny : {frame / 2, size - frame / 2}) {
                float d = std::hypot(x - nx, y - ny);
                if (d < size / 40.0f) {
                    float hl = SmoothStep(size / 40.0f, 0, std::hypot(x - nx + 1, y - ny + 1));
                    return Mix(Rgb(0x3A3A3C), Rgb(0xB0B0B4), hl * 0.8f);
                }
            }
        return Scale(c, shade);
    });
    return image;
}

TRgbaImage GrassTexture(int side) {
    const float size = AsFloat(side);
    TRgbaImage image(side, side);
    ShadeAll(image, [&](float x, float y) {
        float u = x / size, v = y / size;
        float n = Fbm(u, v, 6, 5, 61);
        return Scale(Mix(Rgb(0x2E4A1A), Rgb(0x4F6B25), n), 0.8f + 0.3f * Fbm(u, v, 24, 2, 67));
    });
    // Blades: thin tapering strokes in many greens, leaning every way, drawn across the
    // edges so that the texture tiles.
    const int blades = side * side / 22;
    // The blade count, side² / 22, is 2978 for 256 after integer division.
    for (int i = 0; i < blades; ++i) {
        float x = Hash01(i, 1, 71) * size, y = Hash01(i, 2, 71) * size;
        // angle stays within 1.1 radians of straight up, because dy = -cos(angle) points toward
        // smaller y.
        float angle = (Hash01(i, 3, 71) - 0.5f) * 2.2f;
        float len = size / 40.0f + Hash01(i, 4, 71) * size / 16.0f;
        float width = size / 256.0f * (1.2f + Hash01(i, 5, 71) * 1.4f);
        float bend = (Hash01(i, 6, 71) - 0.5f) * 0.8f;
        float dx = std::sin(angle), dy = -std::cos(angle);
        // bend pushes the middle and the tip sideways, the tip further (0.5 against 0.3 of len),
        // which curves the blade.
        float mx = x + dx * len * 0.5f + dy * bend * len * 0.3f,
              my = y + dy * len * 0.5f - dx * bend * len * 0.3f;
        float tx = x + dx * len + dy * bend * len * 0.5f,
              ty = y + dy * len - dx * bend * len * 0.5f;
        float t = Hash01(i, 7, 71);
        // A yellow tint grows with t², so only some blades turn pale. Alpha 0.85 lets the blades
        // beneath show through.
        TColorF c = Mix(Mix(Rgb(0x365A1C), Rgb(0x6E9A30), t), Rgb(0xA7B85A), t * t * 0.5f);
        c.A = 0.85f;
        // Two points at full width at the root, two at 70% at the middle and one at the tip make
        // the blade taper.
        FillPolygon(image,
                    {{x - dy * width, y + dx * width},
                     {mx - dy * width * 0.7f, my + dx * width * 0.7f},
                     {tx, ty},
                     {mx + dy * width * 0.7f, my - dx * width * 0.7f},
                     {x + dy * width, y - dx * width}},
                    c, true);
    }
    return image;
}

TRgbaImage MetalTexture(int side) {
    const float size = AsFloat(side);
    // The texture holds two by two plates; for 256 each is 128 wide and seam is 2. The grooves
    // start at 0, so they repeat cleanly when the texture tiles.
    const float plate = size / 2.0f, seam = size / 128.0f;
    TRgbaImage image(side, side);
    ShadeAll(image, [&](float x, float y) {
        float u = x / size, v = y / size;
        // Brushed along x: noise stretched across the rows.
        float brushed = ValueNoise(u * 0.25f, v, 128, 81) * 0.6f +
                        ValueNoise(u, v, 64, 83) * 0.25f +
                        Hash01(0, static_cast<int>(y), 85) * 0.15f;
        float px = std::fmod(x, plate), py = std::fmod(y, plate);
        float tint = Hash01(static_cast<int>(x / plate), static_cast<int>(y / plate), 87) * 0.08f;
        TColorF c = Scale(Rgb(0x8C939B), 0.72f + brushed * 0.35f + tint);
        // Seams between plates: dark groove with a bright lip below and right of it.
        if (px < seam || py < seam) return Scale(c, 0.35f);
        // The groove returns early, the next 1.5 seam widths brighten as the lip, and the last 1.5
        // before the next groove darken to 70%.
        if (px < seam * 2.5f || py < seam * 2.5f) c = Scale(c, 1.2f);
        if (px > plate - seam * 1.5f || py > plate - seam * 1.5f) c = Scale(c, 0.7f);
        // Domed rivets near each plate's corners, lit from the top left.
        float inset = plate * 0.12f, r = size / 42.0f;
        for (float rx : {inset, plate - inset})
            for (float ry : {inset, plate - inset}) {
                float d = std::hypot(px - rx, py - ry);
                if (d < r) {
                    float nx = (px - rx) / r, ny = (py - ry) / r;
                    // nx and ny run from -1 to 1 across the rivet, so light is clamped to 1 at the
                    // top-left rim, is 0.55 at the centre and about 0.05 at the bottom-right rim.
                    float light = std::clamp(0.55f - 0.5f * (nx + ny) * 0.7f, 0.0f, 1.0f);
                    TColorF rc = Mix(Rgb(0x4D535A), Rgb(0xE6EAEE), light);
                    return Mix(c, rc, SmoothStep(r, r - 1, d));
                }
                // A 1.5 texel shadow ring lies on the rivet's lower-right half.
                if (d < r + 1.5f && px - rx + py - ry > 0) return Scale(c, 0.6f);
            }
        return c;
    });
    return image;
}

TRgbaImage TileTexture(int size) {
    // Flat-coloured tiles in two shades with grout lines: long runs of equal pixels, so the
    // run-length encoding has something to do.
    const int tiles = 4;
    // For 256 the tiles are 64 and the grout is 4; the grout is never thinner than 2.
    const int tile = size / tiles, grout = std::max(2, size / 64);
    TRgbaImage image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int tx = x / tile, ty = y / tile, lx = x % tile, ly = y % tile;
            TColorF c = ((tx + ty) % 2) ? Rgb(0x7D8890) : Rgb(0xBDB6A6);
            // Grout lies only along each tile's top and left. The next tile's grout closes its
            // bottom and right, also across the texture's edge.
            if (lx < grout || ly < grout)
                c = Rgb(0x3B3A36);
            else if (lx < grout + 2 || ly < grout + 2)
                c = Scale(c, 1.12f);
            else if (lx >= tile - 2 || ly >= tile - 2)
                c = Scale(c, 0.82f);
            Put(image.At(x, y), c);
        }
    }
    return image;
}

TRgbaImage FenceTexture(int side) {
    const float size = AsFloat(side);
    TRgbaImage image(side, side, {0, 0, 0, 0});
    // For 256 the bars are 12.8 wide at x 32, 96, 160 and 224.
    const float period = size / 4.0f, bar = size / 20.0f;
    const float topRail = size * 0.2f, bottomRail = size * 0.86f, rail = size / 22.0f;
    auto iron = [&](float across) {
        // Round bars: lit on their left side.
        float l = 0.5f + 0.5f * std::cos((across + 0.3f) * Pi * 0.9f);
        return Mix(Rgb(0x17191C), Rgb(0x6F767E), l * l);
    };
    for (int i = 0; i < 4; ++i) {
        float cx = period * (AsFloat(i) + 0.5f);
        FillRoundRect(image, cx - bar / 2, size * 0.1f, cx + bar / 2, size, 0,
                      [&](float x, float) { return iron((x - cx) / (bar / 2)); });
        // Spear tip above the top rail.
        FillPolygon(image,
                    {{cx, size * 0.02f},
                     {cx + bar * 1.3f, size * 0.12f},
                     {cx, size * 0.16f},
                     {cx - bar * 1.3f, size * 0.12f}},
                    Rgb(0x3A3F45));
        // This redraws the tip's left half lighter, so the spear looks lit from the left.
        FillPolygon(image,
                    {{cx, size * 0.02f}, {cx, size * 0.16f}, {cx - bar * 1.3f, size * 0.12f}},
                    Rgb(0x5C636B));
        // A ring between the rails, half way between this bar and the next.
        float rx = cx + period / 2, ry = (topRail + bottomRail) / 2;
        // Rings sit at cx + period / 2. For the last bar that is x = size, so the copy shifted
        // left by the width (k = 1) draws the half that wraps to the left edge.
        for (int k = 0; k < 2; ++k) {
            float wrapX = rx - AsFloat(k) * size;
            StrokeRoundRect(image, wrapX - period * 0.32f, ry - period * 0.32f,
                            wrapX + period * 0.32f, ry + period * 0.32f, period * 0.32f,
                            bar * 0.55f, Rgb(0x2A2E33));
        }
    }
    // Rails go on last, over bars and rings. The 0.8 factor keeps their upper side lit.
    for (float ry : {topRail, bottomRail})
        FillRoundRect(image, 0, ry - rail / 2, size, ry + rail / 2, 0,
                      [&](float, float y) { return iron((y - ry) / (rail / 2) * 0.8f); });
    // Rolling moves the tips and rails down by half the height. For an even size the half width is
    // two periods, so the bars land on bar positions again.
    return RollHalf(image);
}

TRgbaImage SignTexture(int pixelWidth, int pixelHeight, const std::string& text,
                   const std::string& fontPath) {
    const float width = AsFloat(pixelWidth), height = AsFloat(pixelHeight);
    const TColorF light = Rgb(0xB98A55), dark = Rgb(0x6B4424);
    TRgbaImage image(pixelWidth, pixelHeight);
    ShadeAll(image, [&](float x, float y) {
        // Two planks, one above the other, with the grain along the board.
        float plank = y < height / 2 ? 0.0f : 0.5f;
        TColorF c = WoodAt(x / width, y / height * 0.5f + plank * 0.31f, 9, 91, light, dark);
        if (std::fabs(y - height / 2) < 1.0f) c = Scale(c, 0.45f);
        // A raised border: lighter on its top and left, darker on its bottom and right.
        float border = height * 0.09f;
        float d = std::min({x, y, width - x, height - y});
        if (d < border) {
            // litSide holds when the nearest edge is the left or the top; at the corners the split
            // runs along the diagonals.
            bool litSide = (x < border && x <= y && x <= height - y) ||
                           (y < border && y <= x && y <= width - x);
            return Scale(c, litSide ? 1.15f : 0.7f);
        }
        if (d < border + 2) return Scale(c, 0.55f);
        return c;
    });
    // Carved letters: a dark cut with a highlight on its lower edge, as light from above
    // catches the far wall of the groove.
    float pixels = height * 0.42f;
    {
        // Long texts shrink until they fit the board.
        TFontFace probe(fontPath, pixels);
        // Width is taken as proportional to pixel size. At width 512 with a probe measure of 700,
        // fit is about 0.6 and pixels shrinks by that factor.
        float fit = width * 0.82f / probe.Measure(text);
        if (fit < 1) pixels *= fit;
    }
    TFontFace face(fontPath, pixels);
    float w = face.Measure(text);
    float x = (width - w) / 2, baseline = height * 0.5f + pixels * 0.36f;
    // The light copy goes 1.5 texels lower and is drawn first, so only a light rim stays below
    // each dark stroke.
    face.Draw(image, x, baseline + 1.5f, text, Rgb(0xE2C48F, 0.8f));
    face.Draw(image, x, baseline, text, Rgb(0x2A170B));
    return image;
}

TRgbaImage NoteTexture(int side, const std::string& lines, const std::string& fontPath) {
    const float size = AsFloat(side);
    TRgbaImage image(side, side);
    ShadeAll(image, [&](float x, float y) {
        float u = x / size, v = y / size;
        float stain = Fbm(u, v, 4, 5, 101);
        // The paper darkens to 78% at the border, over the outer 12% of the side.
        float edge = std::min({x, y, size - x, size - y}) / size;
        TColorF c = Mix(Rgb(0xF1E3BF), Rgb(0xC9A66B), SmoothStep(0.45f, 0.85f, stain) * 0.7f);
        return Scale(c, 0.78f + 0.22f * SmoothStep(0.0f, 0.12f, edge));
    });
    std::vector<std::string> split;
    std::istringstream in(lines);
    // getline adds no empty line for a trailing newline. An empty string gives no lines, so
    // nothing is drawn.
    for (std::string line; std::getline(in, line);) split.push_back(line);
    float pixels = size / 8.5f;
    TFontFace face(fontPath, pixels);
    float lineHeight = pixels * 1.35f;
    // Centres the block of lines and adds one pixel size to reach the first baseline. Three lines
    // at 256 give a line height of about 40.7 and a top of about 97.1.
    float top = (size - lineHeight * AsFloat(split.size())) / 2 + pixels;
    for (size_t i = 0; i < split.size(); ++i) {
        float w = face.Measure(split[i]);
        face.Draw(image, (size - w) / 2, top + lineHeight * AsFloat(i), split[i],
                  Rgb(0x3B2414, 0.92f));
    }
    // Rolling moves the centred text across the four corners, split at the edges.
    return RollHalf(image);
}
