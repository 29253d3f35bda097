#pragma once
// Pictures for looking at the generated assets: a software stand-in for the player's
// interface overlay that cuts windows, panels, buttons, the pointer and text out of the skin
// and the font with the interface's own texture coordinates, and contact sheets of the
// textures tiled to show their seams.
#include "tools/gen/FontBaker.h"
#include "tools/gen/ImageWriter.h"

#include <string>

// A 640 x 480 overlay (y up, as the player's orthographic overlay) drawing textured quads
// the way the player does: bilinear filtering, repeat wrap, texture times the current colour,
// alpha blending.
class TOverlay {
public:
    TOverlay(const TRgbaImage& background, const TRgbaImage& skin, const TBakedFont& font);

    TRgbaImage Canvas;

    void Quad(const TRgbaImage& texture, float x0, float y0, float x1, float y1, float s0, float s1,
              float t0, float t1, float alpha);
    // Text with its first glyph's bottom-left corner at (x, y), 16 units high.
    void Text(float x, float y, const std::string& text, float alpha = 1.0f);

    // Window pieces at the window's top-left corner (wx, wy) in interface units (y down);
    // the element positions are relative to it, as the interface builders give them.
    struct TWindow {
        int X, Y, Width, Height;
        float Alpha;
    };
    void Window(const TWindow& w);
    void Panel(const TWindow& w, int x, int y, int width, int height);
    void Button(const TWindow& w, int x, int y, int width, int height, const std::string& caption,
                bool pressed);
    void WindowText(const TWindow& w, int x, int y, const std::string& text);
    // The pointer with its hot spot at (x, y), overlay coordinates.
    void Pointer(float x, float y);

private:
    const TRgbaImage& Skin;
    const TBakedFont& Font;
    TRgbaImage FontTexture;
    float OriginX = 0, OriginY = 0; // the current window's top-left corner, overlay units
};

// The main menu with its about box and inventory window, the verb menu with a pressed
// button, the four interface lines and the pointer, over the background.
TRgbaImage RenderInterfaceMockup(const TRgbaImage& skin, const TBakedFont& font, const TRgbaImage& background);

// The font atlas on a dark ground, enlarged, with the cell grid, above sample lines drawn
// with the player's glyph rule at 1x and 2x.
TRgbaImage RenderFontSheet(const TRgbaImage& skin, const TBakedFont& font);

// A scene picture with the interface's four lines over it, as the player shows it.
TRgbaImage WithInterfaceLines(const TRgbaImage& scene, const TRgbaImage& skin, const TBakedFont& font,
                          const std::string& status, const std::string& message);

// The texture repeated 2 x 2 over a checkerboard (for alpha), so that seams show.
TRgbaImage TilePreview(const TRgbaImage& texture);

// Enlarges an image by a whole factor with nearest-neighbour sampling.
TRgbaImage Enlarge(const TRgbaImage& image, int factor);
