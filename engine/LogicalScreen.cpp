/*
 * Maps points between the window, the drawable pixels and the 640 x 480 logical screen.
 * FitViewport picks the centred 4:3 picture, and WindowToLogical and LogicalToPixel convert points
 * through that rectangle. InitialWindowSize chooses a starting size.
 */
#include "engine/LogicalScreen.h"

#include <algorithm>
#include <cmath>

TPixelRect FitViewport(int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    TPixelRect r;
    // 64-bit products: a drawable may be large, and the comparison must be exact.
    if (int64_t{width} * 3 >= int64_t{height} * 4) {
        r.Height = height;
        r.Width = std::max(1, static_cast<int32_t>(int64_t{height} * 4 / 3));
    } else {
        r.Width = width;
        r.Height = std::max(1, static_cast<int32_t>(int64_t{width} * 3 / 4));
    }
    // Integer halving puts an odd spare pixel on the right or top bar.
    r.X = (width - r.Width) / 2;
    r.Y = (height - r.Height) / 2;
    return r;
}

bool WindowToLogical(const TPixelRect& viewport, int32_t windowWidth, int32_t windowHeight,
                     int32_t drawableWidth, int32_t drawableHeight, int32_t windowX,
                     int32_t windowY, int32_t& x, int32_t& y) {
    // Window units to drawable pixels, both counted from the top-left.
    const double sx = windowWidth > 0 ? double(drawableWidth) / windowWidth : 1.0;
    const double sy = windowHeight > 0 ? double(drawableHeight) / windowHeight : 1.0;
    // The viewport's Y counts from the bottom, so this is the height of the bar above the picture,
    // counted from the top.
    const double topBar = drawableHeight - (viewport.Y + viewport.Height);
    const double lx = (windowX * sx - viewport.X) * LogicalWidth / std::max(viewport.Width, 1);
    const double ty = (windowY * sy - topBar) * LogicalHeight / std::max(viewport.Height, 1);
    const bool inside = lx >= 0 && lx < LogicalWidth && ty >= 0 && ty < LogicalHeight;
    x = std::clamp(static_cast<int32_t>(std::floor(lx)), 0, LogicalWidth - 1);
    // The flip makes logical row 0 from the top read as 480 and row 479 read as 1.
    y = LogicalHeight - std::clamp(static_cast<int32_t>(std::floor(ty)), 0, LogicalHeight - 1);
    return inside;
}

void LogicalToPixel(const TPixelRect& viewport, int32_t x, int32_t y, int32_t& px, int32_t& py) {
    // Adding 0.5 aims at the centre of the logical pixel rather than its corner.
    px = viewport.X + static_cast<int32_t>((x + 0.5) * viewport.Width / LogicalWidth);
    py = viewport.Y + static_cast<int32_t>((y + 0.5) * viewport.Height / LogicalHeight);
}

void InitialWindowSize(int32_t desktopWidth, int32_t desktopHeight, int32_t& width,
                       int32_t& height) {
    // Example: a 1920 x 1080 desktop gives 1536 / 640 = 2 and 864 / 480 = 1, so k is 1 and the
    // window is 640 x 480.
    const int32_t byWidth = desktopWidth * 8 / 10 / LogicalWidth;
    const int32_t byHeight = desktopHeight * 8 / 10 / LogicalHeight;
    const int32_t k = std::max(1, std::min(byWidth, byHeight));
    width = LogicalWidth * k;
    height = LogicalHeight * k;
}
