/*
 * Renders interface previews in software. TOverlay keeps a 640 x 480 canvas filled from a tiled
 * background and draws every element as a textured Quad, with overlay y pointing up and the canvas
 * row flipped on write. Window sets OriginX and OriginY from the window's interface position, and
 * the Panel, Button, WindowText and Text calls that follow are shifted by that origin, so a window
 * must be drawn before its contents. Pointer resets the origin to zero. The free functions compose
 * the mockup, the font sheet and the tile previews from these calls.
 */
#include "tools/gen/Preview.h"

#include "tools/gen/Paint.h"
#include "tools/gen/Textures.h"

#include <algorithm>
#include <cmath>

namespace {

// Fixed canvas size. Quad clips to it and every constructor call fills it whole.
constexpr int OverlayWidth = 640;
constexpr int OverlayHeight = 480;
// The interface's height constant and title offset: a window at y is drawn at 574 - y.
constexpr int WindowTop = 574;

// Bilinear sample at texture coordinates (s, t), t = 0 being the bottom row, with repeat.
TColorF Sample(const TRgbaImage& texture, float s, float t) {
    // Texel centres sit at half-integers, so subtracting 0.5 makes s = 0.5 / Width land exactly on
    // texel 0. The floor and the fractional part then give the four neighbours and their weights.
    float u = s * AsFloat(texture.Width) - 0.5f, v = t * AsFloat(texture.Height) - 0.5f;
    float fu = std::floor(u), fv = std::floor(v);
    float du = u - fu, dv = v - fv;
    auto texel = [&](int x, int y) {
        // The double modulo gives repeat wrap for negative indices too.
        x = ((x % texture.Width) + texture.Width) % texture.Width;
        y = ((y % texture.Height) + texture.Height) % texture.Height;
        // Rows are flipped because t counts from the bottom while image rows count from the top.
        return ToColor(texture.At(x, texture.Height - 1 - y));
    };
    int x = static_cast<int>(fu), y = static_cast<int>(fv);
    TColorF a = texel(x, y), b = texel(x + 1, y), c = texel(x, y + 1), d = texel(x + 1, y + 1);
    return Mix(Mix(a, b, du), Mix(c, d, du), dv);
}

} // namespace

// The background is tiled over the canvas from its top-left corner, repeating when it is smaller
// than 640 x 480. Skin and Font are held by reference, so they must outlive the overlay.
TOverlay::TOverlay(const TRgbaImage& background, const TRgbaImage& skin, const TBakedFont& font)
    : Canvas(OverlayWidth, OverlayHeight), Skin(skin), Font(font), FontTexture(font.Atlas) {
    for (int y = 0; y < OverlayHeight; ++y)
        for (int x = 0; x < OverlayWidth; ++x)
            Canvas.At(x, y) = background.At(x % background.Width, y % background.Height);
}

// Maps the rectangle (x0, y0)-(x1, y1) linearly onto the texture range (s0, t0)-(s1, t1). The
// corners may come in either order, which lets window elements pass y values that grow downward as
// negative numbers. A pixel is drawn when its centre lies in the rectangle: ceil(edge - 0.5) is
// the first such pixel. For example, edge 10.3 gives pixel 10 (centre 10.5) and edge 10.6 gives
// pixel 11.
void TOverlay::Quad(const TRgbaImage& texture, float x0, float y0, float x1, float y1, float s0,
                    float s1, float t0, float t1, float alpha) {
    x0 += OriginX, x1 += OriginX, y0 += OriginY, y1 += OriginY;
    // An empty rectangle would put a zero divisor into the s and t mapping below.
    if (x0 == x1 || y0 == y1) return;
    int px0 = static_cast<int>(std::ceil(std::min(x0, x1) - 0.5f));
    int px1 = static_cast<int>(std::ceil(std::max(x0, x1) - 0.5f));
    int py0 = static_cast<int>(std::ceil(std::min(y0, y1) - 0.5f));
    int py1 = static_cast<int>(std::ceil(std::max(y0, y1) - 0.5f));
    for (int py = std::max(py0, 0); py < std::min(py1, OverlayHeight); ++py) {
        for (int px = std::max(px0, 0); px < std::min(px1, OverlayWidth); ++px) {
            float cx = AsFloat(px) + 0.5f, cy = AsFloat(py) + 0.5f;
            // s and t follow the corners in the order they were given, so swapping x0 and x1
            // mirrors the texture.
            float s = s0 + (cx - x0) / (x1 - x0) * (s1 - s0);
            float t = t0 + (cy - y0) / (y1 - y0) * (t1 - t0);
            TColorF c = Sample(texture, s, t);
            // alpha scales the texel's alpha, as a white current colour with that alpha would.
            c.A *= alpha;
            // The canvas stores rows top-down while overlay y points up.
            Blend(Canvas.At(px, OverlayHeight - 1 - py), c);
        }
    }
}

// Each byte indexes a 16 x 16 grid in the atlas: column c % 16 and row c / 16 from the top, each
// cell 1/16 of the texture. Only the middle w of the cell's 16 units is used, centred by off, and
// the pen advances by w + 1. The coordinates assume a 256-texel atlas. For example, byte 65 is
// column 1, row 4, giving cx = 0.0625 and cy = 0.25, and w = 10 gives off = 3/256.
void TOverlay::Text(float x, float y, const std::string& text, float alpha) {
    float pen = x;
    for (char ch : text) {
        // Unsigned, so bytes from 0x80 up index entries 128-255 and never a negative one.
        auto c = static_cast<uint8_t>(ch);
        int w = Font.Widths[c];
        float cx = AsFloat(c % 16) / 16.0f, cy = AsFloat(c / 16) / 16.0f;
        float off = AsFloat(16 - w) / 2.0f / 256.0f;
        // The top of the cell is 1 - cy and the bottom is 1 - cy - 1/16, because t = 0 is the
        // bottom row. The right edge gets an extra 1/512, half a texel of a 256-wide atlas.
        Quad(FontTexture, pen, y, pen + AsFloat(w), y + 16, cx + off,
             cx + off + AsFloat(w) / 256.0f + 0.001953125f, 1 - cy - 0.0625f, 1 - cy, alpha);
        pen += AsFloat(w + 1);
    }
}

// Turns the y-down window position into an overlay y-up origin through WindowTop. For example, Y =
// 260 gives OriginY = 314. Every piece then lies at y <= 0 below that origin. The ten pieces are
// the top strip in three parts (63 units on the left, a stretched middle, 32 on the right), the
// left and right strips, the bottom in three parts, an inset centre and a 16 x 16 piece near the
// top right.
void TOverlay::Window(const TWindow& w) {
    OriginX = static_cast<float>(w.X);
    OriginY = static_cast<float>(WindowTop - w.Y);
    const float W = static_cast<float>(w.Width), H = static_cast<float>(w.Height);
    struct TPiece {
        float X0, X1, Y0, Y1, S0, S1, T0, T1;
    };
    // Each row holds an x range, a y range and the s and t ranges that go with them.
    const TPiece pieces[] = {
        {0, 63, 0, -27, 0, 0.5f, 1, 0.7890625f},
        {63, W - 32, 0, -27, 0.5f, 0.75f, 1, 0.7890625f},
        {W - 32, W, 0, -27, 0.75f, 1, 1, 0.7890625f},
        {0, 6, -27, 27 - H, 0, 0.046875f, 0.7890625f, 0.2109375f},
        {0, 63, 27 - H, -H, 0, 0.5f, 0.2109375f, 0},
        {63, W - 32, 27 - H, -H, 0.5f, 0.75f, 0.2109375f, 0},
        {W - 32, W, 27 - H, -H, 0.75f, 1, 0.2109375f, 0},
        {W - 7, W, -27, 27 - H, 0.9453125f, 1, 0.7890625f, 0.2109375f},
        {6, W - 7, -25, 25 - H, 0.0703125f, 0.3046875f, 0.75f, 0.5f},
        {W - 22, W - 6, -8, -24, 0.8125f, 0.9375f, 0.75f, 0.625f},
    };
    for (const TPiece& p : pieces)
        Quad(Skin, p.X0, p.Y0, p.X1, p.Y1, p.S0, p.S1, p.T0, p.T1, w.Alpha);
}

// Cuts the panel into nine slices: 10-unit corners stay fixed while the edges and centre stretch.
// xs and ys are the four cut lines, ss and ts their skin coordinates, and each row and column
// index takes one consecutive pair.
void TOverlay::Panel(const TWindow& w, int px, int py, int width, int height) {
    const float xs[] = {AsFloat(px), AsFloat(px + 10), AsFloat(px + width - 10),
                        AsFloat(px + width)};
    const float ss[] = {0.0625f, 0.140625f, 0.234375f, 0.3125f};
    const float ys[] = {AsFloat(-py), AsFloat(-py - 10), AsFloat(10 - py - height),
                        AsFloat(-py - height)};
    const float ts[] = {0.5f, 0.421875f, 0.328125f, 0.25f};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            Quad(Skin, xs[col], ys[row], xs[col + 1], ys[row + 1], ss[col], ss[col + 1], ts[row],
                 ts[row + 1], w.Alpha);
}

// Slices the button into three horizontally, with 6-unit end caps at full height, and pressed
// selects a second skin strip. The caption is centred assuming 6 units per character. For example,
// width 75 with "Quit" gives n = (75 - 24) / 2 = 25 in integer division. A pressed caption moves
// one unit right and one unit down.
void TOverlay::Button(const TWindow& w, int bx, int by, int width, int height,
                      const std::string& caption, bool pressed) {
    const float xs[] = {AsFloat(bx), AsFloat(bx + 6), AsFloat(bx + width - 6), AsFloat(bx + width)};
    const float normal[] = {0.3203125f, 0.359375f, 0.390625f, 0.4296875f};
    const float down[] = {0.4453125f, 0.484375f, 0.515625f, 0.5546875f};
    const float* ss = pressed ? down : normal;
    for (int col = 0; col < 3; ++col)
        Quad(Skin, xs[col], float(-by), xs[col + 1], float(-by - height), ss[col], ss[col + 1],
             0.7421875f, 0.546875f, w.Alpha);
    int n = (width - 6 * static_cast<int>(caption.size())) / 2;
    if (pressed)
        Text(float(bx + n + 1), float(-21 - by), caption, w.Alpha);
    else
        Text(float(bx + n), float(-20 - by), caption, w.Alpha);
}

// ty is the top of the text in y-down window units, and Text takes the bottom-left corner, hence
// the extra 16.
void TOverlay::WindowText(const TWindow& w, int tx, int ty, const std::string& text) {
    Text(float(tx), float(-ty - 16), text, w.Alpha);
}

// With a zero origin, (x, y) are canvas overlay coordinates. The 32 x 32 quad hangs right and
// below that point, so the hot spot is its top-left corner.
void TOverlay::Pointer(float x, float y) {
    OriginX = OriginY = 0;
    Quad(Skin, x, y - 32, x + 32, y, 0.3125f, 0.5625f, 0.25f, 0.5f, 1);
}

// Call order sets the layering. The four lines come first while the origin is still zero, each
// Window sets the origin for the calls that follow it, and Pointer comes last so it is drawn on
// top.
TRgbaImage RenderInterfaceMockup(const TRgbaImage& skin, const TBakedFont& font, const TRgbaImage& background) {
    TOverlay o(background, skin, font);
    // The four interface lines, in white, before the windows.
    o.Text(10, 10, "A quiet courtyard behind the old mill.");
    o.Text(10, 30, "The key turns with a creak. The gate swings open.");
    o.Text(10, 400, "60 FPS");
    o.Text(10, 430, "23 Objects drawn.");

    // The main menu and its two child windows, with their contents as the interface builds
    // them (the about box and the inventory window shown).
    const TOverlay::TWindow menu{300, 260, 300, 250, 0.9f};
    o.Window(menu);
    o.Button(menu, 185, 60, 75, 25, "About", false);
    o.Button(menu, 185, 90, 75, 25, "Quit", false);
    o.Button(menu, 85, 120, 75, 25, "Inventory", false);
    o.Button(menu, 15, 120, 75, 25, "Brass key", false);
    o.Panel(menu, 30, 50, 130, 60);
    o.WindowText(menu, 37, 55, "Mossgate");
    o.WindowText(menu, 37, 85, "Setup Window");
    o.WindowText(menu, 30, 225, "mossgate.example.org");

    const TOverlay::TWindow about{490, 210, 200, 220, 0.9f};
    o.Window(about);
    o.Panel(about, 20, 50, 160, 110);
    o.WindowText(about, 28, 70, "This game is created with");
    o.WindowText(about, 28, 85, "Mossgate");
    o.WindowText(about, 28, 110, "For more info visit:");
    o.WindowText(about, 28, 125, "mossgate.example.org");
    o.Button(about, 20, 165, 75, 25, "OK", true);

    const TOverlay::TWindow inventory{150, 150, 200, 310, 0.9f};
    o.Window(inventory);
    o.WindowText(inventory, 48, 8, "Inventory");
    const char* entries[] = {"Brass key", "Glass crystal", "", "", ""};
    // Five slots 25 units apart. The second slot is drawn pressed, and empty captions give blank
    // buttons.
    for (int i = 0; i < 5; ++i) o.Button(inventory, 8, 30 + 25 * i, 175, 25, entries[i], i == 1);

    // The verb menu where the player clicked (the player hides it while the main menu is
    // open; shown here to see its buttons).
    const TOverlay::TWindow verbs{400, 430, 196, 90, 0.9f};
    o.Window(verbs);
    o.WindowText(verbs, 41, 10, "What do you want to do?");
    const char* captions[] = {"Look", "Use", "Get", "Talk", "Brass key"};
    // The buttons step by 30 but are 32 wide, so neighbours overlap by 2 units. The third one is
    // drawn pressed.
    for (int i = 0; i < 5; ++i) o.Button(verbs, 8 + 30 * i, 32, 32, 32, captions[i], i == 2);
    o.Button(verbs, 158, 32, 32, 32, "Cancel", false);

    o.Pointer(486, 84);
    return o.Canvas;
}

// Shows the atlas at twice its size at (16, 16). The grid colour goes on the first doubled row and
// column of each cell before the glyph pixel is blended over it.
TRgbaImage RenderFontSheet(const TRgbaImage& skin, const TBakedFont& font) {
    const int scale = 2;
    TRgbaImage sheet(FontAtlasSize * scale + 32, FontAtlasSize * scale + 200, {24, 28, 34, 255});
    for (int y = 0; y < FontAtlasSize * scale; ++y)
        for (int x = 0; x < FontAtlasSize * scale; ++x) {
            TPixel& p = sheet.At(16 + x, 16 + y);
            if ((x / scale) % FontCellSize == 0 || (y / scale) % FontCellSize == 0)
                p = {60, 66, 76, 255};
            Blend(p, ToColor(font.Atlas.At(x / scale, y / scale)));
        }
    // Sample lines drawn the player's way, then enlarged.
    TRgbaImage ground(640, 80, {32, 40, 50, 255});
    // The canvas is still 480 high, so with y up the lines at 458, 438 and 418 land in rows 5 to
    // 61. The 64-row crop below keeps all three.
    TOverlay o(ground, skin, font);
    o.Text(8, 458, "The quick brown fox jumps over the lazy dog. 0123456789");
    // The escaped bytes all lie between 0x80 and 0xFF, so these glyphs come from the atlas's lower
    // eight grid rows.
    o.Text(8, 438,
           "\xC0\xC9\xCE\xD5\xDC \xE0\xE9\xEE\xF5\xFC \xC7\xE7 \xDF \xA9 \x80 \x93quoted\x94 \x97 "
           "g j p q y ()[]{}");
    o.Text(8, 418, "Welcome to Mossgate! Right-click for the menu.");
    TRgbaImage crop(640, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 640; ++x) crop.At(x, y) = o.Canvas.At(x, y);
    // A factor of 1 gives a same-size copy, placed 8 pixels below the atlas. The left 256 x 32 of
    // the crop is then doubled and placed 70 pixels lower.
    TRgbaImage big = Enlarge(crop, 1);
    DrawImage(sheet, big, 16, FontAtlasSize * scale + 24);
    TRgbaImage zoom(256, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x) zoom.At(x, y) = crop.At(x, y);
    DrawImage(sheet, Enlarge(zoom, 2), 16, FontAtlasSize * scale + 24 + 70);
    return sheet;
}

// The scene is tiled or cut to 640 x 480 by the overlay constructor, and the pointer goes at the
// canvas centre.
TRgbaImage WithInterfaceLines(const TRgbaImage& scene, const TRgbaImage& skin, const TBakedFont& font,
                          const std::string& status, const std::string& message) {
    TOverlay o(scene, skin, font);
    o.Text(10, 10, status);
    o.Text(10, 30, message);
    o.Text(10, 400, "60 FPS");
    o.Text(10, 430, "? Objects drawn.");
    o.Pointer(320, 240);
    return o.Canvas;
}

// Shows an 8-pixel checkerboard under the texture, and x % Width repeats the texture across the
// doubled size.
TRgbaImage TilePreview(const TRgbaImage& texture) {
    TRgbaImage out(texture.Width * 2, texture.Height * 2);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x) {
            bool light = ((x / 8) + (y / 8)) % 2 == 0;
            out.At(x, y) = light ? TPixel{200, 200, 200, 255} : TPixel{150, 150, 150, 255};
            Blend(out.At(x, y), ToColor(texture.At(x % texture.Width, y % texture.Height)));
        }
    return out;
}

// Samples nearest-neighbour through integer division. For example, factor 3 maps output x 0, 1 and
// 2 to source x 0.
TRgbaImage Enlarge(const TRgbaImage& image, int factor) {
    TRgbaImage out(image.Width * factor, image.Height * factor);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x) out.At(x, y) = image.At(x / factor, y / factor);
    return out;
}
