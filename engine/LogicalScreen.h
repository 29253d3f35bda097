#pragma once
// The game's logical screen: the interface is laid out for 640 x 480 and the 3D view keeps
// its 4:3 aspect, whatever the size of the window. The picture fills the largest centred 4:3
// rectangle of the window's drawable pixels; the rest is black bars.
#include <cstdint>

constexpr int32_t LogicalWidth = 640;
constexpr int32_t LogicalHeight = 480;

// A rectangle of drawable pixels, GL style: (X, Y) is the bottom-left corner.
struct TPixelRect {
    int32_t X = 0, Y = 0, Width = LogicalWidth, Height = LogicalHeight;
    bool operator==(const TPixelRect&) const = default;
};

// The largest centred 4:3 rectangle of a drawable of this size (at least 1 x 1).
TPixelRect FitViewport(int32_t width, int32_t height);

// A point of the window (windowX, windowY from the top-left, in the window's own units,
// which differ from drawable pixels on high-DPI displays) mapped to the logical screen as the
// pointer record holds it: x from 0 to 639, y = 480 - the logical row from the top (1 to 480).
// False on a bar: the point lies outside the picture (x and y are then the nearest point of
// the picture).
bool WindowToLogical(const TPixelRect& viewport, int32_t windowWidth, int32_t windowHeight,
                     int32_t drawableWidth, int32_t drawableHeight, int32_t windowX,
                     int32_t windowY, int32_t& x, int32_t& y);

// The drawable pixel (GL style, from the bottom-left) at the centre of logical point (x, y).
void LogicalToPixel(const TPixelRect& viewport, int32_t x, int32_t y, int32_t& px, int32_t& py);

// The window size a game opens at: the largest whole multiple of 640 x 480 that fits in 80%
// of the desktop, at least 640 x 480.
void InitialWindowSize(int32_t desktopWidth, int32_t desktopHeight, int32_t& width,
                       int32_t& height);
