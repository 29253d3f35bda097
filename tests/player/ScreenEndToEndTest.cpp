// The real engine at sizes other than 640 x 480: the window opens at a whole multiple of the
// game's size, the picture keeps its 4:3 shape between black bars when the window is
// resized, clicks are mapped through the bars, and full screen is kept in the settings.
#include "tests/engine/SceneBuilder.h"
#include "tests/support/EngineSession.h"

#include <fstream>
#include <gmock/gmock.h>

using namespace vrwtest;
using testing::HasSubstr;

namespace {

const TRGBA Black = {0, 0, 0, 255};

bool Reddish(const TRGBA& c) {
    return c.R > 90 && c.R > 2 * c.G && c.R > 2 * c.B;
}

// A red cube straight ahead over a grey floor.
TGamePackage CubePackage() {
    TGamePackage package;
    package.Set("xml", "scenes.xml",
                TGamePackage::ScenesXml("1", "world1.xml", "0", "1", "10", "0"));
    package.World(
        ItemXml(1, "Plane", 0, -2.7f, 0,
                ColorXml({90, 90, 90}, {140, 140, 140}, {0, 0, 0}) + Triple("rotate", -90, 0, 0) +
                    Triple("scale", 30, 30, 0) +
                    "<collideable>1</collideable><walkable>1</walkable>",
                "planenr1") +
        ItemXml(2, "Cube", 0, 1, 0,
                ColorXml({200, 0, 0}, {220, 30, 30}, {60, 0, 0}) + Triple("scale", 2, 2, 2),
                "cubenr2"));
    return package;
}

class ScreenEndToEndTest : public TEngineSession {
protected:
    // 80% of it takes twice the game's size.
    std::string ScreenSize() const override { return "1600x1200x24"; }

    bool Picked(size_t from) {
        return Log().find("picked cubenr2 (id 2)", from) != std::string::npos;
    }
    // A picture of the window at w x h with the cube in the middle (looked at up and left of
    // the middle, where the game's pointer does not lie after a click there).
    TShot ShotSized(int w, int h) {
        TShot shot;
        WaitFor([&] {
            shot = Shot();
            return shot.Width == w && shot.Height == h &&
                   Reddish(shot.At(w / 2 - h / 20, h / 2 - h / 20));
        });
        return shot;
    }
    fs::path SettingsFile() const { return Dir.Path() / "config" / "mossgate" / "settings.ini"; }
};

class FullScreenTest : public ScreenEndToEndTest {
protected:
    // A wide desktop: full screen shows bars left and right.
    std::string ScreenSize() const override { return "1280x720x24"; }
    void StartWindowManager() {
        if (!OnPath("openbox")) GTEST_SKIP() << "openbox is not installed";
        Manager.Start({"openbox", "--sm-disable"}, Dir.Path(), Env(), Dir.Path() / "openbox.out");
        std::this_thread::sleep_for(500ms);
    }
    void TearDown() override {
        Engine.Kill();
        Manager.Kill();
        ScreenEndToEndTest::TearDown();
    }
    TChild Manager;
};

} // namespace

TEST_F(ScreenEndToEndTest, TheWindowScalesTheGameAndClicksOnTheBarsDoNothing) {
    StartEngine(CubePackage());
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("inittexturesandobjects finished") != std::string::npos; }));
    TShot shot = ShotSized(1280, 960);
    ASSERT_EQ(shot.Width, 1280) << "the window does not open at twice the game's size";
    EXPECT_EQ(shot.At(640, 10), (TRGBA{0, 0, 128, 255})) << "the sky fills the top";
    Screenshot("screen-1280x960.png");
    size_t from = Log().size();
    ClickLogical(320, 240);
    EXPECT_TRUE(WaitFor([&] { return Picked(from); })) << Log().substr(from);
    Xdotool({"key", "Escape"}); // closes the verb menu

    // A wide window: the picture stays 4:3 in the middle, black bars left and right.
    Xdotool({"windowsize", std::to_string(EngineWindow), "1600", "900"});
    shot = ShotSized(1600, 900);
    ASSERT_EQ(shot.Width, 1600);
    // The window may show a frame drawn before the game saw the new size: wait for the bars.
    WaitFor([&] {
        shot = Shot();
        return shot.Width == 1600 && shot.At(100, 450) == Black && shot.At(1500, 450) == Black;
    });
    EXPECT_EQ(shot.At(100, 450), Black);
    EXPECT_EQ(shot.At(1500, 450), Black);
    EXPECT_EQ(shot.At(800, 10), (TRGBA{0, 0, 128, 255}));
    Screenshot("screen-wide.png");
    from = Log().size();
    Xdotool({"mousemove", "--window", std::to_string(EngineWindow), "--sync", "100", "450", "click",
             "1"});
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(Picked(from)) << "a click on a bar picked";
    ClickLogical(320, 240);
    EXPECT_TRUE(WaitFor([&] { return Picked(from); })) << Log().substr(from);
    Xdotool({"key", "Escape"});

    // The pause menu's buttons are found through the bars too.
    QuitThroughThePauseMenu();
    ASSERT_TRUE(Engine.Wait()) << "still running after the pause menu's Quit";
    EXPECT_EQ(Engine.ExitCode(), 0) << Log();
}

TEST_F(FullScreenTest, FullScreenIsToggledAndKeptAcrossRunsAndADamagedFileIsIgnored) {
    StartWindowManager();
    if (IsSkipped()) return;
    fs::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile()) << "\x7f"
                                     "ELF garbage\n";
    StartEngine(CubePackage());
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("inittexturesandobjects finished") != std::string::npos; }));
    EXPECT_THAT(Log(), HasSubstr("ignored"));
    ShotSized(640, 480);

    Xdotool({"key", "F11"});
    TShot shot = ShotSized(1280, 720);
    ASSERT_EQ(shot.Width, 1280) << "not full screen";
    EXPECT_EQ(shot.At(80, 360), Black);
    EXPECT_EQ(shot.At(1200, 360), Black);
    Screenshot("screen-full.png");
    EXPECT_TRUE(WaitFor([&] {
        return ReadText(SettingsFile()).find("fullscreen=true") != std::string::npos;
    })) << ReadText(SettingsFile());
    const size_t from = Log().size();
    ClickLogical(320, 240);
    EXPECT_TRUE(WaitFor([&] { return Picked(from); })) << Log().substr(from);
    Xdotool({"key", "Escape"});
    QuitThroughThePauseMenu();
    ASSERT_TRUE(Engine.Wait()) << "still running after the pause menu's Quit";

    // The next run starts in full screen.
    Engine.Start({Program.string()}, Dir.Path(), Env(), Dir.Path() / "engine2.out");
    ASSERT_TRUE(
        WaitFor([&] { return (EngineWindow = FindWindowNamed(Display, TestGameTitle)) != 0; }));
    shot = ShotSized(1280, 720);
    EXPECT_EQ(shot.Width, 1280) << "the setting was not kept";
    // Alt+Enter goes back to the window.
    Xdotool({"key", "alt+Return"});
    shot = ShotSized(640, 480);
    EXPECT_EQ(shot.Width, 640);
    EXPECT_TRUE(WaitFor(
        [&] { return ReadText(SettingsFile()).find("fullscreen=false") != std::string::npos; }));
}
