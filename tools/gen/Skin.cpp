#include "tools/gen/Skin.h"

#include "tools/gen/Paint.h"

#include <algorithm>
#include <cmath>

namespace {

// Texel rectangles, rows counted from the top of the picture. A texture coordinate t is row
// SkinSize * (1 - t) of a picture stored bottom row first.
struct TRect {
    float X0, Y0, X1, Y1;
};

constexpr TRect TitleBar{0, 0, 256, 54};        // t 1 to 0.7890625, all three pieces
constexpr TRect LeftBorder{0, 54, 12, 202};     // s 0 to 0.046875
constexpr TRect RightBorder{242, 54, 256, 202}; // s 0.9453125 to 1
constexpr TRect Bottom{0, 202, 256, 256};       // t 0.2109375 to 0
constexpr TRect Client{18, 64, 78, 128};        // s 0.0703125 to 0.3046875, t 0.75 to 0.5
constexpr TRect CloseBox{208, 64, 240, 96};     // s 0.8125 to 0.9375, t 0.75 to 0.625
constexpr TRect Panel{16, 128, 80, 192};        // s 0.0625 to 0.3125, t 0.5 to 0.25
constexpr TRect Button{82, 66, 110, 116};       // s 0.3203125 to 0.4296875, t 0.7421875 to 0.546875
constexpr TRect Pressed{114, 66, 142, 116};     // s 0.4453125 to 0.5546875
constexpr TRect Pointer{80, 128, 144, 192};     // s 0.3125 to 0.5625, t 0.5 to 0.25

// Two texels make one interface unit in the window's fixed pieces.
constexpr float Outline = 2;
constexpr float FrameWidth = 12; // the left border: 6 units
constexpr float CornerRadius = 12;

const TColorF OutlineColor = Rgb(0x0A0E13);
const TColorF FrameColor = Rgb(0x27313D);
const TColorF FrameLight = Rgb(0x3C4958);
const TColorF ClientColor = Rgb(0x1A2029);
const TColorF TitleTop = Rgb(0x4FA577);
const TColorF TitleBottom = Rgb(0x2B6A49);
const TColorF Accent = Rgb(0x5CC08A);

void Fill(TRgbaImage& image, const TRect& r, const TColorF& c) {
    FillRoundRect(image, r.X0, r.Y0, r.X1, r.Y1, 0, c);
}

// The frame that runs down both sides: outline, frame body with a light inner bevel, and a
// dark line where the client area begins. across runs from the window's outer edge inwards.
TColorF FrameAt(float across, float width) {
    if (across < Outline) return OutlineColor;
    if (across > width - Outline) return Rgb(0x10151B);
    float t = (across - Outline) / (width - 2 * Outline);
    return Mix(FrameLight, FrameColor, SmoothStep(0.0f, 0.6f, t));
}

// Copies a strip painted on its own (so that shapes reaching past its edges are cut there) into
// the skin at row y.
void PutStrip(TRgbaImage& image, const TRgbaImage& strip, int y) {
    for (int row = 0; row < strip.Height; ++row)
        for (int x = 0; x < strip.Width; ++x) image.At(x, y + row) = strip.At(x, row);
}

void PaintTitle(TRgbaImage& image) {
    const TRect& r = TitleBar;
    const float height = r.Y1 - r.Y0;
    TRgbaImage strip(SkinSize, static_cast<int>(height), {0, 0, 0, 0});
    // The window outline with rounded top corners, running on below the strip.
    FillRoundRect(strip, 0, 0, r.X1, height + CornerRadius * 2, CornerRadius, OutlineColor);
    FillRoundRect(strip, Outline, Outline, r.X1 - Outline, height + CornerRadius * 2,
                  CornerRadius - Outline, [&](float, float y) {
                      TColorF c = Mix(TitleTop, TitleBottom, SmoothStep(0.0f, 1.0f, y / height));
                      // A glossy highlight just below the top edge.
                      if (y < Outline + 2) c = Mix(c, Rgb(0xA8E0C0), 0.55f);
                      return c;
                  });
    // A dark seam under the title, across the full width; at the sides the frame takes over,
    // so that the borders below join the title without a step.
    Fill(strip, {Outline, height - 4, r.X1 - Outline, height - 2}, Rgb(0x163826));
    Fill(strip, {Outline, height - 2, r.X1 - Outline, height}, Rgb(0x10151B));
    for (int x = 0; x < SkinSize; ++x) {
        if (AsFloat(x) >= FrameWidth && AsFloat(x) < RightBorder.X0) continue;
        bool left = AsFloat(x) < FrameWidth;
        float across = left ? AsFloat(x) + 0.5f : AsFloat(SkinSize - x) - 0.5f;
        float width = left ? FrameWidth : RightBorder.X1 - RightBorder.X0;
        for (int y = static_cast<int>(height) - 4; y < static_cast<int>(height); ++y)
            Put(strip.At(x, y), FrameAt(across, width));
    }
    PutStrip(image, strip, static_cast<int>(r.Y0));
}

void PaintBorders(TRgbaImage& image) {
    for (int y = static_cast<int>(LeftBorder.Y0); y < static_cast<int>(LeftBorder.Y1); ++y) {
        for (int x = 0; x < static_cast<int>(LeftBorder.X1); ++x)
            Put(image.At(x, y), FrameAt(AsFloat(x) + 0.5f, LeftBorder.X1 - LeftBorder.X0));
        for (int x = static_cast<int>(RightBorder.X0); x < SkinSize; ++x)
            Put(image.At(x, y),
                FrameAt(AsFloat(SkinSize - x) - 0.5f, RightBorder.X1 - RightBorder.X0));
    }
}

// The bottom pieces continue the client area (its colour, flat) down to a thin frame with
// rounded corners, so a window ends in a slim edge instead of a thick bar.
void PaintBottom(TRgbaImage& image) {
    const TRect& r = Bottom;
    const float height = r.Y1 - r.Y0, right = r.X1 - RightBorder.X0;
    const float edge = 10; // frame height below the client colour, in texels
    TRgbaImage strip(SkinSize, static_cast<int>(height), {0, 0, 0, 0});
    FillRoundRect(strip, 0, -CornerRadius * 2, r.X1, height, CornerRadius, OutlineColor);
    FillRoundRect(strip, Outline, -CornerRadius * 2, r.X1 - Outline, height - Outline,
                  CornerRadius - Outline, [&](float x, float y) {
                      if (x < FrameWidth) return FrameAt(x, FrameWidth);
                      if (r.X1 - x < right) return FrameAt(r.X1 - x, right);
                      float up = height - y;
                      if (up < edge)
                          return Mix(FrameColor, FrameLight, SmoothStep(edge, 2, up) * 0.6f);
                      if (up < edge + 2) return Rgb(0x10151B);
                      return ClientColor;
                  });
    // The inner corners, where the side borders meet the bottom edge.
    for (int y = static_cast<int>(height - edge - 2); y < static_cast<int>(height - Outline); ++y) {
        for (int x = static_cast<int>(FrameWidth - 2); x < static_cast<int>(FrameWidth); ++x)
            Put(strip.At(x, y), FrameColor);
        for (int x = static_cast<int>(RightBorder.X0); x < static_cast<int>(RightBorder.X0 + 2);
             ++x)
            Put(strip.At(x, y), FrameColor);
    }
    PutStrip(image, strip, static_cast<int>(r.Y0));
}

void PaintCloseBox(TRgbaImage& image) {
    const TRect& r = CloseBox;
    float cx = (r.X0 + r.X1) / 2, cy = (r.Y0 + r.Y1) / 2, radius = 13;
    FillCircle(image, cx, cy + 1, radius, Rgb(0x000000, 0.35f));
    FillCircle(image, cx, cy, radius, Rgb(0x5E1A15));
    FillRoundRect(image, cx - radius + 1.5f, cy - radius + 1.5f, cx + radius - 1.5f,
                  cy + radius - 1.5f, radius - 1.5f, [&](float, float y) {
                      return Mix(Rgb(0xF0705F), Rgb(0xC23A2E),
                                 SmoothStep(cy - radius, cy + radius, y));
                  });
    const float arm = 5.5f, width = 3.2f;
    DrawLine(image, {cx - arm, cy - arm}, {cx + arm, cy + arm}, width, Rgb(0xFFFFFF));
    DrawLine(image, {cx + arm, cy - arm}, {cx - arm, cy + arm}, width, Rgb(0xFFFFFF));
}

void PaintPanel(TRgbaImage& image) {
    const TRect& r = Panel;
    // The panel's region starts right below the client area's, and filtering mixes the two
    // rows where they meet: a row of client colour on top keeps the client's bottom edge
    // clean, and the panel sits in one texel from its region's edges.
    Fill(image, {r.X0 - 1, r.Y0, r.X1 + 1, r.Y0 + 1}, ClientColor);
    const TRect in{r.X0 + 1, r.Y0 + 1, r.X1 - 1, r.Y1 - 1};
    // An inset well: dark fill, a shadow along its top, a light rim along its bottom.
    FillRoundRect(image, in.X0, in.Y0, in.X1, in.Y1, 8, Rgb(0x4A5869));
    FillRoundRect(image, in.X0 + 2, in.Y0 + 2, in.X1 - 2, in.Y1 - 2, 6, [&](float, float y) {
        return Mix(Rgb(0x07090C), Rgb(0x121820), SmoothStep(0, 6, y - in.Y0 - 2));
    });
    Fill(image, {in.X0 + 8, in.Y0, in.X1 - 8, in.Y0 + 2}, Rgb(0x0A0E13));
}

void PaintButton(TRgbaImage& image, const TRect& r, bool pressed) {
    const float radius = 7;
    FillRoundRect(image, r.X0, r.Y0, r.X1, r.Y1, radius, pressed ? Accent : OutlineColor);
    const float inset = pressed ? 2.5f : 2.0f;
    FillRoundRect(image, r.X0 + inset, r.Y0 + inset, r.X1 - inset, r.Y1 - inset, radius - inset,
                  [&](float, float y) {
                      float t = (y - r.Y0) / (r.Y1 - r.Y0);
                      if (pressed) return Mix(Rgb(0x1C262F), Rgb(0x2E3C48), t);
                      TColorF c = Mix(Rgb(0x566679), Rgb(0x344150), t);
                      // A bright rim along the top edge.
                      if (y < r.Y0 + inset + 2) c = Mix(c, Rgb(0x8FA2B6), 0.7f);
                      return c;
                  });
}

void PaintPointer(TRgbaImage& image) {
    const TRect& r = Pointer;
    // A classic arrow, 32 units tall at two texels per unit, its tip on the region's top-left
    // corner (the pointer's hot spot).
    const std::vector<TPointF> arrow = {{0, 0},   {0, 23},    {5.5f, 18},    {9.5f, 26.5f},
                                        {13, 25}, {9, 16.5f}, {16.5f, 16.5f}};
    auto place = [&](float dx, float dy) {
        std::vector<TPointF> p;
        for (const TPointF& a : arrow)
            p.push_back({r.X0 + 2 + a.X * 2 + dx, r.Y0 + 2 + a.Y * 2 + dy});
        return p;
    };
    // A soft shadow down and to the right.
    for (int i = 0; i < 4; ++i)
        FillPolygon(image, place(2.0f + AsFloat(i), 3.0f + AsFloat(i)), Rgb(0x000000, 0.12f));
    std::vector<TPointF> body = place(0, 0);
    FillPolygon(image, body, Rgb(0xFFFFFF));
    for (size_t i = 0; i < body.size(); ++i)
        DrawLine(image, body[i], body[(i + 1) % body.size()], 2.6f, OutlineColor);
    FillCircle(image, body[0].X + 0.7f, body[0].Y + 0.7f, 1.4f, OutlineColor);
}

} // namespace

TRgbaImage SkinImage() {
    TRgbaImage image(SkinSize, SkinSize, {0, 0, 0, 0});
    PaintTitle(image);
    PaintBorders(image);
    PaintBottom(image);
    // The client area is stretched over the whole inside of a window: one flat colour, and a
    // margin of it around its region so that filtering at its edges finds the same colour.
    Fill(image, {Client.X0 - 4, Client.Y0 - 2, Client.X1 + 2, Client.Y1}, ClientColor);
    PaintCloseBox(image);
    PaintPanel(image);
    PaintButton(image, Button, false);
    PaintButton(image, Pressed, true);
    PaintPointer(image);
    return image;
}
