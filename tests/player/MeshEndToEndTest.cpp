// The demo's meshes in the real engine program under a private X server: the crate (3DS)
// and the sign (MilkShape, animated) show, the sign swings from one picture to the next, and
// the crate stops the player.
#include "package/DataFile.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/support/EngineSession.h"

#include <gmock/gmock.h>

using namespace vrwtest;

namespace {

const fs::path DemoPackage = fs::path(VRW_BINARY_DIR) / "demo" / "demo.vrw";

// The lit wood of the crate and of the sign's board; the floor is green, the sky blue and
// the sign's ironwork grey.
bool Wood(const TRGBA& c) {
    return c.R > 90 && c.R >= c.G && c.R > c.B + 40;
}

// The wood seen in columns [from, to): how many pixels and their mean column.
struct TWood {
    int Count = 0;
    double Column = 0;
};

TWood WoodIn(const TShot& shot, int from, int to) {
    TWood w;
    for (int y = 0; y < shot.Height; ++y) {
        for (int x = from; x < to; ++x) {
            if (!Wood(shot.At(x, y))) continue;
            ++w.Count;
            w.Column += x;
        }
    }
    if (w.Count) w.Column /= w.Count;
    return w;
}

class MeshEndToEndTest : public TEngineSession {
protected:
    // The demo's two models and their textures, with a world of our own: the sign stands to
    // the left turned side-on (its swing then crosses the picture), the crate floats ahead
    // at eye height (so that it stays in view when the player reaches it), over a green
    // floor.
    TGamePackage Package() {
        TGamePackage package;
        TDataFile demo(DemoPackage.string());
        for (const auto& [folder, name] : {std::pair{"3ds", "crate.3ds"},
                                           {"3ds", "sign.txt"},
                                           {"textures", "crate.bmp"},
                                           {"textures", "sign.bmp"}}) {
            TMemoryStream content;
            EXPECT_GE(demo.ReadEntry(folder, name, content), 0) << folder << "/" << name;
            package.Set(folder, name, content.AsString());
        }
        package.Set("xml", "scenes.xml",
                    TGamePackage::ScenesXml("1", "world1.xml", "0", "3.8", "8", "0"));
        const std::string white = ColorXml({255, 255, 255}, {255, 255, 255}, {0, 0, 0});
        package.World(
            ItemXml(1, "light", 80, 40, 40) +
            ItemXml(2, "Plane", 0, 0, 0,
                    Glowing({0, 90, 0}) + Triple("rotate", -90, 0, 0) + Triple("scale", 60, 60, 0) +
                        "<collideable>1</collideable><walkable>1</walkable>") +
            ItemXml(3, "Mesh3ds", -2.5f, 2.2f, -3,
                    "<meshname>sign.txt</meshname>" + white + Triple("rotate", 0, 90, 0)) +
            ItemXml(4, "Mesh3ds", 1, 3, -3,
                    "<meshname>crate.3ds</meshname>" + white + "<collideable>1</collideable>"));
        return package;
    }
};

} // namespace

TEST_F(MeshEndToEndTest, TheCrateAndTheSwingingSignShowAndTheCrateStopsThePlayer) {
    if (!fs::exists(DemoPackage)) GTEST_SKIP() << "no demo package at " << DemoPackage;
    StartEngine(Package());
    ASSERT_TRUE(WaitFor([&] {
        return Log().find("inittexturesandobjects finished") != std::string::npos;
    })) << Log();
    Xdotool({"mousemove", "--sync", "320", "400"});

    // Both models show; the sign's board is seen at different columns as it swings (the
    // player's own bobbing on the floor is vertical only).
    double least = 640, most = 0;
    int crate = 0;
    EXPECT_TRUE(WaitFor([&] {
        const TShot shot = Shot();
        if (shot.Width != 640) return false;
        const TWood board = WoodIn(shot, 0, 250);
        crate = WoodIn(shot, 250, 640).Count;
        if (board.Count < 200 || crate < 2000) return false;
        least = std::min(least, board.Column);
        most = std::max(most, board.Column);
        return most - least >= 3;
    })) << "crate "
        << crate << " pixels, board between columns " << least << " and " << most;
    Screenshot("engine-meshes.png");

    // Walking straight ahead until the crate is near, then as long again: it does not let
    // the player through.
    const auto start = std::chrono::steady_clock::now();
    Xdotool({"keydown", "Up"});
    EXPECT_TRUE(WaitFor([&] { return WoodIn(Shot(), 0, 640).Count > 640 * 480 / 5; }))
        << "the crate never came near";
    std::this_thread::sleep_for(std::chrono::steady_clock::now() - start);
    Xdotool({"keyup", "Up"});
    Screenshot("engine-crate.png");
    QuitThroughThePauseMenu();
    ASSERT_TRUE(Engine.Wait()) << "still running after the pause menu's Quit";
    EXPECT_EQ(Engine.ExitCode(), 0) << Log();

    // The crate's front is at z = -3 + 1.03; contact begins 1.7 in front of it.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(PlayerAt(x, y, z)) << Log();
    EXPECT_GT(z, -3 + 1.03f + 1.7f) << "stopped in front of the crate";
    EXPECT_LT(z, -3 + 1.03f + 1.7f + 0.3f) << "after walking up to it";
}
