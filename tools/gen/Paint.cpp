/*
 * Draws on an RGBA image with float colours: ToPixel and ToColor convert between float and 8-bit
 * pixels, and each shape routine computes a per-pixel coverage in [0, 1] that it hands to Blend
 * for source-over compositing. Rounded rectangles and circles take their coverage from the signed
 * distance at the pixel centre. Polygons count 4 x 4 sub-samples with a non-zero winding test, and
 * lines are turned into four-corner polygons. With wrap, polygon and circle pixels off the image
 * go through Wrapped instead of being clipped. The noise functions hash lattice corners and reduce
 * lattice indices modulo the cell count, so the result tiles.
 */
#include "tools/gen/Paint.h"

#include <algorithm>
#include <cmath>

// Reads 0xRRGGBB: bits 16-23 are red, 8-15 green and 0-7 blue, each divided by 255. For example,
// 0xFF8000 gives (1, 0.502, 0). Bits above 23 are masked away.
TColorF Rgb(int hex, float alpha) {
    return {AsFloat((hex >> 16) & 0xFF) / 255.0f, AsFloat((hex >> 8) & 0xFF) / 255.0f,
            AsFloat(hex & 0xFF) / 255.0f, alpha};
}

// Interpolates linearly per channel, alpha included. t is not clamped, so a t outside [0, 1]
// extrapolates.
TColorF Mix(const TColorF& a, const TColorF& b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t,
            a.A + (b.A - a.A) * t};
}

// Results above 1 are kept as they are and only saturate later in ToPixel.
TColorF Scale(const TColorF& c, float factor) {
    return {c.R * factor, c.G * factor, c.B * factor, c.A};
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Applies the Hermite curve 3t^2 - 2t^3 to the clamped ramp. For example, edges 0 and 2 with v = 1
// give t = 0.5 and a result of 0.5.
float SmoothStep(float edge0, float edge1, float v) {
    float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

namespace {

uint8_t ToByte(float v) {
    // Clamping first makes out-of-range floats saturate at 0 or 255. Rounding is to the nearest
    // value, so 0.5 * 255 = 127.5 becomes 128.
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

} // namespace

TPixel ToPixel(const TColorF& c) {
    return {ToByte(c.R), ToByte(c.G), ToByte(c.B), ToByte(c.A)};
}

TColorF ToColor(const TPixel& p) {
    return {p.R / 255.0f, p.G / 255.0f, p.B / 255.0f, p.A / 255.0f};
}

// Blends non-premultiplied colours. The effective source alpha is a = c.A * coverage, the output
// alpha is a + dA(1 - a), and each channel is the alpha-weighted sum divided by outA. For example,
// 50% red over opaque blue gives outA 1 and (0.5, 0, 0.5).
void Blend(TPixel& p, const TColorF& c, float coverage) {
    float a = Clamp01(c.A * coverage);
    // Returning here leaves the pixel's bytes exactly as they were, instead of rounding them again
    // through ToColor and ToPixel.
    if (a <= 0) return;
    TColorF d = ToColor(p);
    float outA = a + d.A * (1 - a);
    if (outA <= 0) return;
    auto channel = [&](float s, float dc) { return (s * a + dc * d.A * (1 - a)) / outA; };
    p = ToPixel({channel(c.R, d.R), channel(c.G, d.G), channel(c.B, d.B), outA});
}

void Put(TPixel& p, const TColorF& c) {
    p = ToPixel(c);
}

// Put overwrites the pixel, so the shade's alpha replaces the pixel's alpha and nothing is
// blended.
void ShadeAll(TRgbaImage& image, const std::function<TColorF(float x, float y)>& shade) {
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            Put(image.At(x, y), shade(AsFloat(x) + 0.5f, AsFloat(y) + 0.5f));
}

// Folds the point into one quadrant about the centre and measures it against a box shrunk by
// radius on each side, then subtracts radius to round the corners. For example, the rectangle
// 0..10 x 0..10 with radius 2 and the point (5, -1) give hx = hy = 3, qx = -3 and qy = 3. That
// makes outside 3, the inside term 0 and the result 1.
float RoundRectDistance(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    // This is the distance to the shrunk box when the point lies outside it. An axis on which the
    // point lies within the box contributes zero.
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // The min term is the negative depth inside the shrunk box, and zero outside it.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

void FillRoundRect(TRgbaImage& image, float x0, float y0, float x1, float y1, float radius,
                   const std::function<TColorF(float x, float y)>& shade) {
    // Takes the rectangle's bounding box rounded outwards and clipped to the image.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(image.Width, static_cast<int>(std::ceil(x1)));
    int iy1 = std::min(image.Height, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            float px = AsFloat(x) + 0.5f, py = AsFloat(y) + 0.5f;
            // Coverage falls linearly from 1 at distance -0.5 to 0 at +0.5, so a pixel centre
            // exactly on the edge gets 0.5.
            float coverage = Clamp01(0.5f - RoundRectDistance(px, py, x0, y0, x1, y1, radius));
            if (coverage > 0) Blend(image.At(x, y), shade(px, py), coverage);
        }
    }
}

void FillRoundRect(TRgbaImage& image, float x0, float y0, float x1, float y1, float radius,
                   const TColorF& color) {
    FillRoundRect(image, x0, y0, x1, y1, radius, [&](float, float) { return color; });
}

void StrokeRoundRect(TRgbaImage& image, float x0, float y0, float x1, float y1, float radius,
                     float width, const TColorF& color) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(image.Width, static_cast<int>(std::ceil(x1)));
    int iy1 = std::min(image.Height, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            float d =
                RoundRectDistance(AsFloat(x) + 0.5f, AsFloat(y) + 0.5f, x0, y0, x1, y1, radius);
            // The first factor is the outer edge ramp. The second reaches 0 once d <= -(width +
            // 0.5), so the band runs width deep inside the edge. For example, with width 2, d = -1
            // gives 1 * 1 = 1 and d = -2.25 gives 1 * 0.25.
            float coverage = Clamp01(0.5f - d) * Clamp01(0.5f + d + width);
            if (coverage > 0) Blend(image.At(x, y), color, coverage);
        }
    }
}

namespace {

// 16 samples per pixel, so polygon coverage comes in steps of 1/16.
constexpr int SamplesPerAxis = 4;

// Winding number of the polygon around (x, y).
int Winding(const std::vector<TPointF>& pts, float x, float y) {
    // side is the cross product of the edge a->b with a->point. An edge with a.Y <= y < b.Y and
    // side > 0 adds one, and an edge with b.Y <= y < a.Y and side < 0 subtracts one. The half-open
    // tests keep a vertex lying exactly on the sample row from being counted by both of its edges.
    int w = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const TPointF& a = pts[i];
        // The modulo joins the last vertex back to the first, which closes the polygon.
        const TPointF& b = pts[(i + 1) % pts.size()];
        float side = (b.X - a.X) * (y - a.Y) - (x - a.X) * (b.Y - a.Y);
        if (a.Y <= y) {
            if (b.Y > y && side > 0) ++w;
        } else if (b.Y <= y && side < 0) {
            --w;
        }
    }
    return w;
}

} // namespace

void FillPolygon(TRgbaImage& image, const std::vector<TPointF>& points, const TColorF& color,
                 bool wrap) {
    // Fewer than three points enclose no area. This check also guards the points[0] read below.
    if (points.size() < 3) return;
    float minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
    for (const TPointF& p : points) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    int x0 = static_cast<int>(std::floor(minX)), x1 = static_cast<int>(std::ceil(maxX));
    int y0 = static_cast<int>(std::floor(minY)), y1 = static_cast<int>(std::ceil(maxY));
    // Without wrap the box is clipped to the image. With wrap it is kept whole, because off-image
    // pixels are mapped back onto the image.
    if (!wrap) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, image.Width);
        y1 = std::min(y1, image.Height);
    }
    // Samples sit at (s + 0.5) / 4 inside the pixel: 0.125, 0.375, 0.625 and 0.875.
    const float step = 1.0f / SamplesPerAxis;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int inside = 0;
            for (int sy = 0; sy < SamplesPerAxis; ++sy)
                for (int sx = 0; sx < SamplesPerAxis; ++sx)
                    if (Winding(points, AsFloat(x) + (AsFloat(sx) + 0.5f) * step,
                                AsFloat(y) + (AsFloat(sy) + 0.5f) * step) != 0)
                        ++inside;
            if (inside == 0) continue;
            TPixel& p = wrap ? image.Wrapped(x, y) : image.At(x, y);
            // Coverage is the fraction of samples inside, so 12 of 16 gives 0.75.
            Blend(p, color, AsFloat(inside) / AsFloat(SamplesPerAxis * SamplesPerAxis));
        }
    }
}

// (nx, ny) is the unit normal scaled to half the width. The four corners offset both endpoints by
// that amount on either side, so the ends are cut flat through a and b.
void DrawLine(TRgbaImage& image, TPointF a, TPointF b, float width, const TColorF& color, bool wrap) {
    float dx = b.X - a.X, dy = b.Y - a.Y;
    float len = std::hypot(dx, dy);
    // A zero-length segment has no direction, so nothing is drawn.
    if (len <= 0) return;
    float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    FillPolygon(
        image,
        {{a.X + nx, a.Y + ny}, {b.X + nx, b.Y + ny}, {b.X - nx, b.Y - ny}, {a.X - nx, a.Y - ny}},
        color, wrap);
}

// The box reaches one pixel past the radius so the anti-aliased fringe is included. Without wrap,
// off-image pixels are skipped one by one rather than by clipping the box.
void FillCircle(TRgbaImage& image, float cx, float cy, float radius, const TColorF& color, bool wrap) {
    int x0 = static_cast<int>(std::floor(cx - radius - 1)),
        x1 = static_cast<int>(std::ceil(cx + radius + 1));
    int y0 = static_cast<int>(std::floor(cy - radius - 1)),
        y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!wrap && (x < 0 || y < 0 || x >= image.Width || y >= image.Height)) continue;
            float d = std::hypot(AsFloat(x) + 0.5f - cx, AsFloat(y) + 0.5f - cy) - radius;
            float coverage = Clamp01(0.5f - d);
            if (coverage > 0) Blend(wrap ? image.Wrapped(x, y) : image.At(x, y), color, coverage);
        }
    }
}

// Blends the source over the image with the source's own alpha. Source pixels that land outside
// the destination are skipped.
void DrawImage(TRgbaImage& image, const TRgbaImage& source, int x, int y) {
    for (int sy = 0; sy < source.Height; ++sy) {
        for (int sx = 0; sx < source.Width; ++sx) {
            int dx = x + sx, dy = y + sy;
            if (dx < 0 || dy < 0 || dx >= image.Width || dy >= image.Height) continue;
            Blend(image.At(dx, dy), ToColor(source.At(sx, sy)));
        }
    }
}

// Mixes both coordinates and the seed by multiplication and xor-shifts in unsigned 32-bit
// arithmetic, so negative inputs and overflow wrap predictably. The low 24 bits are kept because a
// float holds them exactly, and dividing by 0xFFFFFF maps them onto [0, 1].
float Hash01(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return AsFloat(h & 0xFFFFFF) / AsFloat(0xFFFFFF);
}

// Scales (u, v) into lattice space and eases the fractional parts with 3t^2 - 2t^3. It then
// interpolates bilinearly between the hashes at the four surrounding corners. For example, with
// cells 4, u = 0.9 gives x = 3.6 and corners 3 and 4, and corner 4 wraps to 0, so u = 1 matches u
// = 0.
float ValueNoise(float u, float v, int cells, uint32_t seed) {
    float x = u * AsFloat(cells), y = v * AsFloat(cells);
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int cx, int cy) {
        // The double modulo maps negative indices into [0, cells), since C++ % keeps the sign of
        // the dividend.
        return Hash01(((cx % cells) + cells) % cells, ((cy % cells) + cells) % cells, seed);
    };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Octave i uses cells << i and a seed offset by 101 * i, so the octaves differ. The weights 0.5,
// 0.25 and so on are divided by their total to keep the result in [0, 1]. For example, with 3
// octaves the weights sum to 0.875.
float Fbm(float u, float v, int cells, int octaves, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(u, v, cells << i, seed + static_cast<uint32_t>(i) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}
