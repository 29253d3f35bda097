/*
 * Tests the mapping between the window and a 640 by 480 logical screen. FitViewport gives the
 * centred 4:3 picture rectangle, as x, y, width and height, inside the drawable. WindowToLogical
 * takes that rectangle and maps a top-down window position to bottom-up logical coordinates,
 * clamping it when it falls on a bar. LogicalToPixel maps a logical point back into the picture,
 * and InitialWindowSize picks the window's starting size from the desktop.
 */
#include "engine/LogicalScreen.h"

#include <gtest/gtest.h>

namespace {

struct TFitCase {
    int32_t Width, Height;
    TPixelRect Expected;
};

struct TMapCase {
    const char* Name;
    int32_t WindowW, WindowH, DrawableW, DrawableH;
    int32_t X, Y; // window position, top-down
    bool Inside;
    int32_t LogicalX, LogicalY; // the pointer record: y = 480 - row from the top
};

} // namespace

TEST(LogicalScreenTest, ThePictureIsTheLargestCentredFourByThreeRectangle) {
    // For example, 1920 x 1080 is limited by its height: 1080 * 4 / 3 = 1440 wide, leaving bars of
    // 240 on each side. 641 wide drops its odd column at the right, and 0 x 0 still gives a 1 x 1
    // picture.
    const TFitCase cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {640, 600, {0, 60, 640, 480}},
        {641, 480, {0, 0, 640, 480}},
        {1, 1, {0, 0, 1, 1}},
        {0, 0, {0, 0, 1, 1}},
        {100000, 75000, {0, 0, 100000, 75000}},
    };
    for (const TFitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        EXPECT_EQ(FitViewport(c.Width, c.Height), c.Expected);
    }
}

// Window units are first scaled to drawable pixels, then to logical units, and y is flipped. For
// example, (201, 201) at twice the size gives 100, and 480 - 100 = 380. Points on a bar return
// false but are still clamped to the nearest logical edge, such as 0, 639, 480 or 1.
TEST(LogicalScreenTest, WindowPositionsMapToTheLogicalScreenAndBarsAreOutside) {
    const TMapCase cases[] = {
        {"640 x 480 is one to one", 640, 480, 640, 480, 100, 100, true, 100, 380},
        {"top-left pixel", 640, 480, 640, 480, 0, 0, true, 0, 480},
        {"bottom-right pixel", 640, 480, 640, 480, 639, 479, true, 639, 1},
        {"twice the size", 1280, 960, 1280, 960, 201, 201, true, 100, 380},
        {"wide window, picture", 1920, 1080, 1920, 1080, 960, 540, true, 320, 240},
        {"wide window, left bar", 1920, 1080, 1920, 1080, 100, 540, false, 0, 240},
        {"wide window, right bar", 1920, 1080, 1920, 1080, 1700, 540, false, 639, 240},
        {"wide window, first column of the picture", 1920, 1080, 1920, 1080, 240, 0, true, 0, 480},
        {"tall window, top bar", 640, 600, 640, 600, 320, 30, false, 320, 480},
        {"tall window, bottom bar", 640, 600, 640, 600, 320, 570, false, 320, 1},
        {"high-DPI: window units are half pixels", 640, 480, 1280, 960, 100, 100, true, 100, 380},
        {"high-DPI wide window, left bar", 960, 540, 1920, 1080, 100, 270, false, 0, 240},
    };
    for (const TMapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPixelRect v = FitViewport(c.DrawableW, c.DrawableH);
        // Starting at -1 shows that both outputs are written, even for points outside the picture.
        int32_t x = -1, y = -1;
        EXPECT_EQ(
            WindowToLogical(v, c.WindowW, c.WindowH, c.DrawableW, c.DrawableH, c.X, c.Y, x, y),
            c.Inside);
        EXPECT_EQ(x, c.LogicalX);
        EXPECT_EQ(y, c.LogicalY);
    }
}

// Scaling 320 by 1440 / 640 gives 720 and scaling 240 by 1080 / 480 gives 540; the expected pixels
// lie one further along in each axis.
TEST(LogicalScreenTest, LogicalPointsLandOnTheirPixelsInThePicture) {
    int32_t px = 0, py = 0;
    LogicalToPixel({0, 0, 640, 480}, 100, 380, px, py);
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 380);
    LogicalToPixel({240, 0, 1440, 1080}, 320, 240, px, py);
    EXPECT_EQ(px, 240 + 721);
    EXPECT_EQ(py, 541);
}

// For example, 80% of 1920 x 1080 is 1536 x 864, which holds 864 / 480 = 1.8 multiples, so the
// size is 1 x. 80% of 3840 x 2160 holds 3.6, giving 3 x. A desktop smaller than 640 x 480 still
// gets 1 x.
TEST(LogicalScreenTest, TheWindowOpensAtAWholeMultipleThatFitsEightyPercentOfTheDesktop) {
    const struct {
        int32_t DesktopW, DesktopH, W, H;
    } cases[] = {
        {800, 600, 640, 480},    {1920, 1080, 640, 480},   {1600, 1200, 1280, 960},
        {2560, 1440, 1280, 960}, {3840, 2160, 1920, 1440}, {640, 480, 640, 480},
        {320, 200, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.DesktopW) + " x " + std::to_string(c.DesktopH));
        int32_t w = 0, h = 0;
        InitialWindowSize(c.DesktopW, c.DesktopH, w, h);
        EXPECT_EQ(w, c.W);
        EXPECT_EQ(h, c.H);
    }
}
