#pragma once
// Drawing on a TRgbaImage with coverage anti-aliasing: colours as floats, shapes from signed
// distances, polygons by supersampling, and the tileable noise the textures are made of.
#include "tools/gen/ImageWriter.h"

#include <cstdint>
#include <functional>
#include <vector>

// Integer to float for pixel arithmetic, spelled out once.
template <typename T> constexpr float AsFloat(T v) {
    return static_cast<float>(v);
}

struct TColorF {
    float R = 0, G = 0, B = 0, A = 1;
};

TColorF Rgb(int hex, float alpha = 1.0f);
TColorF Mix(const TColorF& a, const TColorF& b, float t);
TColorF Scale(const TColorF& c, float factor); // colour channels only
TPixel ToPixel(const TColorF& c);
TColorF ToColor(const TPixel& p);

float Clamp01(float v);
float SmoothStep(float edge0, float edge1, float v);

// Source-over blending of c, weighted by coverage, into the pixel.
void Blend(TPixel& p, const TColorF& c, float coverage = 1.0f);
// Replaces the pixel, alpha included, by c.
void Put(TPixel& p, const TColorF& c);

// Calls shade for every pixel centre (x + 0.5, y + 0.5) of the image.
void ShadeAll(TRgbaImage& image, const std::function<TColorF(float x, float y)>& shade);

// Signed distance from (x, y) to a rectangle with rounded corners (negative inside).
float RoundRectDistance(float x, float y, float x0, float y0, float x1, float y1, float radius);

// Blends the rounded rectangle's area (x0, y0)-(x1, y1), pixel edges being whole numbers,
// with a colour per pixel; the edge is anti-aliased over one pixel.
void FillRoundRect(TRgbaImage& image, float x0, float y0, float x1, float y1, float radius,
                   const std::function<TColorF(float x, float y)>& shade);
void FillRoundRect(TRgbaImage& image, float x0, float y0, float x1, float y1, float radius,
                   const TColorF& color);
// The band between the rounded rectangle and the same one shrunk by width.
void StrokeRoundRect(TRgbaImage& image, float x0, float y0, float x1, float y1, float radius,
                     float width, const TColorF& color);

struct TPointF {
    float X, Y;
};

// Non-zero winding fill with 4 x 4 samples per pixel; with wrap, coordinates are taken
// modulo the image size (tileable textures).
void FillPolygon(TRgbaImage& image, const std::vector<TPointF>& points, const TColorF& color,
                 bool wrap = false);
// A line of the given width as a polygon with square ends.
void DrawLine(TRgbaImage& image, TPointF a, TPointF b, float width, const TColorF& color,
              bool wrap = false);
void FillCircle(TRgbaImage& image, float cx, float cy, float radius, const TColorF& color,
                bool wrap = false);

// Draws source over the image with its top-left corner at (x, y).
void DrawImage(TRgbaImage& image, const TRgbaImage& source, int x, int y);

// Noise that tiles: u and v in [0, 1) cover the tile once, cells is the lattice size (the
// pattern repeats every 1 in u and v). Values in [0, 1].
float Hash01(int x, int y, uint32_t seed);
float ValueNoise(float u, float v, int cells, uint32_t seed);
// Octaves of value noise, each with twice the cells and half the weight.
float Fbm(float u, float v, int cells, int octaves, uint32_t seed);
