// The picture at any window size: the scene fills the centred 4:3 viewport at the drawable's
// real pixels, black bars fill the rest, the interface is scaled into the viewport and a
// click picks through it.
#include "engine/vengine.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/support/GLContext.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

const TRGBA Black = {0, 0, 0, 255};
const TRGBA White = {255, 255, 255, 255};

bool Sky(const TRGBA& c) {
    return c.R == 0 && c.G == 0 && c.B == 128;
}
bool Red(const TRGBA& c) {
    return c.R == 255 && c.G == 0 && c.B == 0;
}

struct TSizeCase {
    int W, H;
    TPixelRect Picture;
};

} // namespace

TEST(ScreenScaleTest, TheSceneFillsTheFourByThreePictureAndTheBarsAreBlack) {
    const TSizeCase cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {960, 480, {160, 0, 640, 480}}, // wide: bars left and right
        {640, 600, {0, 60, 640, 480}},  // tall: bars above and below
    };
    for (const TSizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        ResetWorldState();
        TGLContext gl(c.W, c.H);
        if (!gl.Ready()) GTEST_SKIP() << gl.Error();
        TTempDir dir;
        TGamePackage package;
        // A glowing red cube straight ahead, filling the middle of the picture.
        package.World(ItemXml(1, "Cube", 0, 2, -5, Glowing({255, 0, 0}), "cube"));
        package.Write(dir / "game.vrw");
        WorldState.PackageFileName = dir / "game.vrw";
        WorldState.InterfaceOn = true;
        SetScreenSize(c.W, c.H);
        EXPECT_EQ(WorldState.Viewport, c.Picture);
        LoadGame();
        LoadScene(WorldState.StartSceneId);
        StartGame();
        // The pointer's square (white: the test package has no skin) at logical (100, 200).
        WorldState.Mouse = {100, 200, 0};
        DrawFrame();

        const TPixelRect& p = c.Picture;
        const int scale = p.Width / 640;
        EXPECT_TRUE(Red(gl.Pixel(p.X + p.Width / 2, p.Y + p.Height / 2)));
        EXPECT_TRUE(Sky(gl.Pixel(p.X + 2, p.Y + p.Height - 3))) << "the sky reaches the corner";
        EXPECT_TRUE(Sky(gl.Pixel(p.X + p.Width - 3, p.Y + p.Height - 3)));
        if (p.X > 0) {
            EXPECT_EQ(gl.Pixel(p.X / 2, c.H / 2), Black);
            EXPECT_EQ(gl.Pixel(c.W - p.X / 2, c.H / 2), Black);
        }
        if (p.Y > 0) {
            EXPECT_EQ(gl.Pixel(c.W / 2, p.Y / 2), Black);
            EXPECT_EQ(gl.Pixel(c.W / 2, c.H - p.Y / 2), Black);
        }
        // The 32-unit pointer below and right of (100, 200), at the picture's scale.
        EXPECT_EQ(gl.Pixel(p.X + 116 * scale, p.Y + 184 * scale), White);
        EXPECT_FALSE(gl.Pixel(p.X + 96 * scale, p.Y + 184 * scale) == White);
        EXPECT_FALSE(gl.Pixel(p.X + 136 * scale, p.Y + 184 * scale) == White);

        // A click at the middle of the logical screen picks the cube; one at its edge, none.
        WorldState.Mouse = {320, 240, 1};
        PickItem();
        EXPECT_EQ(WorldState.SubjectName, "cube");
        WorldState.Gui.VerbMenu.Shown = false;
        WorldState.Mouse = {630, 470, 1};
        PickItem();
        EXPECT_EQ(WorldState.SubjectName, "");
        FreeGame();
    }
    ResetWorldState();
}
