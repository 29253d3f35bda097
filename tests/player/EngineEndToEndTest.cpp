// The real engine program under a private X server: xdotool holds keys and clicks, the test
// reads the window's pixels back and the log beside the program.
#include "tests/engine/SceneBuilder.h"
#include "tests/support/EngineSession.h"
#include "tests/support/ImageBytes.h"

#include <gmock/gmock.h>
#include <sys/file.h>

using namespace vrwtest;
using testing::HasSubstr;

namespace {

bool Reddish(const TRGBA& c) {
    return c.R > 90 && c.R > 2 * c.G && c.R > 2 * c.B;
}
bool Greenish(const TRGBA& c) {
    return c.G > 90 && c.G > 2 * c.R && c.G > 2 * c.B;
}

// The scene: a grey floor to stand on, a red cube straight ahead, a green pyramid to the left
// and a blue cylinder standing to the right. The eye settles about 3.7 above the floor.
TGamePackage DemoPackage() {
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
                "cubenr2") +
        ItemXml(3, "Pyramid", -2.8f, 1, 0,
                ColorXml({0, 200, 0}, {30, 220, 30}, {0, 60, 0}) +
                    Triple("scale", 1.6f, 1.6f, 1.6f),
                "pyramidnr3") +
        ItemXml(4, "Cylinder", 2.8f, 1, 0,
                ColorXml({0, 0, 200}, {30, 30, 220}, {0, 0, 60}) + Triple("rotate", 90, 0, 0) +
                    Triple("scale", 1.2f, 1.2f, 2),
                "cylindernr4"));
    return package;
}

class EngineEndToEndTest : public TEngineSession {};

} // namespace

TEST_F(EngineEndToEndTest, WalksTurnsLooksPicksAndQuitsThroughThePauseMenu) {
    StartEngine(DemoPackage());
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("inittexturesandobjects finished") != std::string::npos; }));
    Xdotool({"mousemove", "--sync", "320", "400"});

    TShot first;
    ASSERT_TRUE(WaitFor([&] {
        first = Shot();
        return first.Width == 640 && Reddish(first.At(320, 240));
    })) << "the cube is not straight ahead";
    EXPECT_EQ(first.Height, 480);
    EXPECT_EQ(first.At(320, 5), (TRGBA{0, 0, 128, 255})) << "the dark blue sky";
    EXPECT_GT(first.Count(Greenish), 100) << "the pyramid on the left";
    const int cubeSize = first.Count(Reddish);

    // Walking forward makes the cube bigger.
    ASSERT_TRUE(
        HoldUntil("Up", [&](const TShot& s) { return s.Count(Reddish) > cubeSize * 3 / 2; }));
    // Turning left moves the cube off to the right, turning right brings it back.
    ASSERT_TRUE(HoldUntil("Left", [](const TShot& s) { return !Reddish(s.At(320, 240)); }));
    ASSERT_TRUE(HoldUntil("Right", [](const TShot& s) { return Reddish(s.At(320, 240)); }));
    // Looking up moves the cube down the picture; Space levels the view again.
    const double row = Shot().MeanRow(Reddish);
    ASSERT_TRUE(HoldUntil("Prior", [&](const TShot& s) { return s.MeanRow(Reddish) > row + 60; }));
    Xdotool({"keydown", "space"});
    EXPECT_TRUE(WaitFor([&] { return std::abs(Shot().MeanRow(Reddish) - row) < 10; }));
    Xdotool({"keyup", "space"});

    // A click on the cube picks it; a click on the sky picks nothing.
    Xdotool({"mousemove", "--sync", "320", "240", "click", "1"});
    EXPECT_TRUE(WaitFor([&] { return Log().find("picked cubenr2 (id 2)") != std::string::npos; }))
        << Log();

    if (OnPath("import")) {
        const fs::path shot = fs::path(VRW_BINARY_DIR) / "tests" / "player" / "engine-e2e.png";
        RunCommand({"/usr/bin/import", "-window", "root", "-crop", "640x480+0+0", shot.string()},
                   Env(), Dir.Path());
    }

    // Escape closes the verb menu the click opened; again, it pauses: the game goes on
    // running until "Quit", which asks first.
    Xdotool({"key", "Escape"});
    std::this_thread::sleep_for(300ms);
    Xdotool({"key", "Escape"});
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Engine.Running()) << "Escape quit the game";
    ClickLogical(320, 305);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Engine.Running()) << "quit without asking";
    ClickLogical(260, 259);
    ASSERT_TRUE(Engine.Wait()) << "still running after the pause menu's Quit";
    EXPECT_EQ(Engine.ExitCode(), 0) << Log() << ReadText(Dir.Path() / "engine.out");
    const std::string log = Log();
    EXPECT_THAT(log, testing::StartsWith("STATUS INFO : @ "));
    EXPECT_THAT(log, HasSubstr("MSG : Terminating Application IN : Finalization\r\n"));
}

// Walking forward across a textured floor into a textured wall: the player stands on the
// floor, is stopped in front of the wall however long the key is held, and the log says where.
TEST_F(EngineEndToEndTest, WalksOnAFloorAndIsStoppedByAWall) {
    const TRGB red = {200, 40, 40}, yellow = {230, 200, 40};
    const TRGB grass = {40, 160, 40}, moss = {20, 90, 20};
    TGamePackage package;
    package.Set("textures", "wall.tga", TargaBytes(64, 64, Checker(red, yellow, 16)));
    package.Set("textures", "floor.bmp", BitmapBytes(64, 64, Checker(grass, moss, 16)));
    package.Set("xml", "scenes.xml",
                TGamePackage::ScenesXml("1", "world1.xml", "0", "3.8", "20", "0"));
    const std::string white = Glowing({255, 255, 255});
    package.World(ItemXml(1, "Plane", 0, 0, 0,
                          white + Triple("rotate", -90, 0, 0) + Triple("scale", 40, 40, 0) +
                              "<texture><bitmap>floor.bmp</bitmap>" + Triple("scale", 10, 10, 1) +
                              "</texture><collideable>1</collideable><walkable>1</walkable>") +
                  ItemXml(2, "Cube", 0, 3, -6,
                          white + Triple("scale", 12, 8, 1) + "<texture><bitmap>wall.tga</bitmap>" +
                              Triple("scale", 3, 2, 1) + "</texture><collideable>1</collideable>"));
    StartEngine(package);
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("inittexturesandobjects finished") != std::string::npos; }));
    auto near = [](TRGB want) {
        return [want](const TRGBA& c) {
            return std::abs(c.R - want.R) < 40 && std::abs(c.G - want.G) < 40 &&
                   std::abs(c.B - want.B) < 40;
        };
    };
    // Both textures show, each with both of its colours.
    EXPECT_TRUE(WaitFor([&] {
        const TShot s = Shot();
        const int enough = 640 * 480 / 50;
        return s.Count(near(red)) > enough && s.Count(near(yellow)) > enough &&
               s.Count(near(grass)) > enough && s.Count(near(moss)) > enough;
    }));
    Screenshot("engine-textured.png");

    // Up is held for longer than the walk to the wall takes even at a few frames a second.
    const auto start = std::chrono::steady_clock::now();
    Xdotool({"keydown", "Up"});
    ASSERT_TRUE(WaitFor([&] {
        const TShot s = Shot();
        return s.Count(near(red)) + s.Count(near(yellow)) > 640 * 480 * 9 / 10;
    })) << "the wall never filled the view";
    std::this_thread::sleep_for(std::chrono::steady_clock::now() - start);
    Xdotool({"keyup", "Up"});

    const TShot shot = Shot();
    EXPECT_GT(shot.Count(near(red)) + shot.Count(near(yellow)), 640 * 480 * 9 / 10)
        << "the wall fills the view";
    Screenshot("engine-wall.png");
    QuitThroughThePauseMenu();
    ASSERT_TRUE(Engine.Wait()) << "still running after the pause menu's Quit";

    // The wall's front is at z = -5.5; contact begins 1.7 in front of it.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(PlayerAt(x, y, z)) << Log();
    EXPECT_NEAR(x, 0.0f, 1e-3f);
    EXPECT_GT(z, -3.8f) << "the player stopped in front of the wall";
    EXPECT_LT(z, -3.3f) << "after walking up to it";
    EXPECT_GT(y, 3.5f) << "standing on the floor, not fallen through it";
    EXPECT_LT(y, 4.1f);
}

// The close box asks the window to close: the window manager's WM_DELETE_WINDOW message.
// The package is given on the command line this time.
TEST_F(EngineEndToEndTest, QuitsOnTheCloseBox) {
    StartEngine(DemoPackage(), "quest.vrw");
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("inittexturesandobjects finished") != std::string::npos; }));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = EngineWindow;
    event.xclient.message_type = XInternAtom(Display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(Display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(Display, EngineWindow, False, NoEventMask, &event);
    XFlush(Display);
    ASSERT_TRUE(Engine.Wait()) << "still running after the close box";
    EXPECT_EQ(Engine.ExitCode(), 0) << Log() << ReadText(Dir.Path() / "engine.out");
    EXPECT_THAT(Log(), HasSubstr("Terminating Application"));
}

// A display that goes away mid-game ends the game with a failure instead of leaving it
// running unseen.
TEST_F(EngineEndToEndTest, EndsWhenTheDisplayGoesAway) {
    StartEngine(DemoPackage(), "quest.vrw");
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("inittexturesandobjects finished") != std::string::npos; }));
    // This process's own connection would end it too.
    XCloseDisplay(Display);
    Display = nullptr;
    X->Stop();
    ASSERT_TRUE(Engine.Wait()) << "still running without its display";
    EXPECT_NE(Engine.ExitCode(), 0) << ReadText(Dir.Path() / "engine.out");
}

// A start scene that names no scene: an error box names the entry and the element, the log
// says the same, and the program ends with a failure once the box is closed.
TEST_F(EngineEndToEndTest, DamagedGameEndsWithAnErrorBox) {
    TGamePackage package = DemoPackage();
    package.Set("xml", "game.xml",
                "<game><startscene>9</startscene><description>d</description></game>\r\n");
    package.Write(Dir / "engine.VRW");
    Engine.Start({Program.string()}, Dir.Path(), Env(), Dir.Path() / "engine.out");
    ::Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindowNamed(Display, "Error")) != 0; }))
        << ReadText(Dir.Path() / "engine.out");
    EXPECT_THAT(Log(), HasSubstr("Package entry \"xml/scenes.xml\""));
    EXPECT_THAT(Log(), HasSubstr("no scene with the id \"9\""));
    Xdotool({"windowfocus", "--sync", std::to_string(box)});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(Engine.Wait()) << "still running after the error box";
    EXPECT_EQ(Engine.ExitCode(), 1);
}

// A player ended by SIGTERM while it shows an error box takes the box with it: the box that
// ends a game that could not start, and one shown while the game runs (when SDL's own signal
// handlers are in place).
TEST_F(EngineEndToEndTest, ErrorBoxesGoWhenThePlayerIsTerminated) {
    TGamePackage badTexture = DemoPackage();
    badTexture.Set("textures", "bad.bmp", "BM this is no bitmap");
    badTexture.World(ItemXml(
        1, "Cube", 0, 1, 0,
        Glowing({255, 255, 255}) + "<texture><bitmap>bad.bmp</bitmap></texture>", "cubenr1"));
    const struct {
        const char* Label;
        std::function<void(const std::string&)> Write;
        const char* Box;
        const char* Logged;
    } cases[] = {
        {"a file that is no package",
         [](const std::string& path) { std::ofstream(path) << "hello, not a package"; }, "Error",
         "\"engine.VRW\" is not a Mossgate package"},
        {"a texture that cannot be read", [&](const std::string& path) { badTexture.Write(path); },
         "BMP Unit", "BMP: headers cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        fs::remove(Dir.Path() / "engine.log");
        fs::remove(Dir.Path() / "engine.VRW");
        c.Write(Dir / "engine.VRW");
        Engine.Start({Program.string()}, Dir.Path(), Env(), Dir.Path() / "engine.out");
        ASSERT_TRUE(WaitFor([&] { return FindWindowNamed(Display, c.Box) != 0; }))
            << ReadText(Dir.Path() / "engine.out");
        EXPECT_THAT(Log(), HasSubstr(c.Logged));
        Engine.Signal(SIGTERM);
        EXPECT_TRUE(Engine.Wait(10s)) << "SIGTERM was ignored";
        EXPECT_TRUE(WaitFor([&] { return FindWindowNamed(Display, c.Box) == 0; }, 10s))
            << "the box outlived its player";
        Engine.Kill();
    }
}

namespace {

std::string WindowTitle(::Display* display, ::Window window) {
    XTextProperty title{};
    if (!XGetWMName(display, window, &title) || !title.value) return "";
    std::string text(reinterpret_cast<const char*>(title.value), title.nitems);
    XFree(title.value);
    return text;
}

} // namespace

// Another program stops while it holds the package for writing: the game waits for it with a
// note in its title instead of ending, and goes on once the writer has; closing the game while
// it waits ends it without an error.
TEST_F(EngineEndToEndTest, WaitsForAStoppedWriterWithANote) {
    StartEngine(DemoPackage());
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("inittexturesandobjects finished") != std::string::npos; }));
    const std::string package = Dir / "engine.VRW";
    auto stoppedWriter = [&] {
        const pid_t writer = fork();
        if (writer == 0) {
            const int fd = open(package.c_str(), O_RDWR);
            flock(fd, LOCK_EX);
            raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        waitpid(writer, &status, WUNTRACED);
        return writer;
    };
    auto noteShown = [&] {
        return WaitFor([&] {
            return WindowTitle(Display, EngineWindow).find("waiting for another program") !=
                   std::string::npos;
        });
    };
    pid_t writer = stoppedWriter();
    // A click on the cube reads the package for the item's verbs.
    Xdotool({"mousemove", "--sync", "320", "240", "click", "1"});
    EXPECT_TRUE(noteShown()) << WindowTitle(Display, EngineWindow);
    EXPECT_TRUE(Engine.Running());
    kill(writer, SIGCONT);
    waitpid(writer, nullptr, 0);
    EXPECT_TRUE(WaitFor([&] { return WindowTitle(Display, EngineWindow) == TestGameTitle; }));
    EXPECT_THAT(Log(), HasSubstr("waiting for another program to finish writing"));

    writer = stoppedWriter();
    // The verb menu opened under the pointer: pressing its button there reads the item's
    // verbs again.
    Xdotool({"click", "1"});
    EXPECT_TRUE(noteShown());
    Xdotool({"key", "Escape"});
    EXPECT_TRUE(Engine.Wait()) << "still waiting after Escape";
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(Engine.ExitCode(), 0) << Log() << ReadText(Dir.Path() / "engine.out");
    EXPECT_EQ(FindWindowNamed(Display, "Error"), 0u);
}

// The generated demo game opens, shows its courtyard and quits.
TEST_F(EngineEndToEndTest, PlaysTheDemoGame) {
    const fs::path demo = fs::path(VRW_BINARY_DIR) / "demo" / "demo.vrw";
    if (!fs::exists(demo)) GTEST_SKIP() << "no demo package at " << demo;
    fs::copy_file(demo, Dir.Path() / "demo.vrw");
    Engine.Start({Program.string(), "demo.vrw"}, Dir.Path(), Env(), Dir.Path() / "engine.out");
    ASSERT_TRUE(WaitFor([&] {
        return Log().find("inittexturesandobjects finished") != std::string::npos;
    })) << Log()
        << ReadText(Dir.Path() / "engine.out");
    ASSERT_TRUE(WaitFor([&] { return (EngineWindow = FindWindowNamed(Display, DemoTitle)) != 0; }));
    const TRGBA sky = {0, 0, 128, 255};
    EXPECT_TRUE(WaitFor([&] {
        const TShot shot = Shot();
        return shot.Width == 640 && shot.At(320, 5) == sky &&
               shot.Count([&](const TRGBA& c) { return !(c == sky); }) > 640 * 480 / 2;
    })) << "the courtyard's walls and floor fill most of the view";
    Xdotool({"mousemove", "--sync", "320", "400"});
    QuitThroughThePauseMenu();
    ASSERT_TRUE(Engine.Wait()) << "still running after the pause menu's Quit";
    EXPECT_EQ(Engine.ExitCode(), 0) << Log() << ReadText(Dir.Path() / "engine.out");
}

// No display is needed to find out that there is no game: a beep, one line, status 1. The
// name counts as the program was started, also through a link to a program of another name.
TEST(EngineProgramTest, MissingPackageBeepsAndFails) {
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "through a link" : "a copy");
        TTempDir dir;
        const fs::path program = dir.Path() / "mygame";
        if (link) {
            fs::create_directories(dir.Path() / "bin");
            fs::copy_file(ENGINE_PROGRAM, dir.Path() / "bin/engine");
            fs::create_symlink("bin/engine", program);
        } else {
            fs::copy_file(ENGINE_PROGRAM, program);
        }
        std::ofstream(dir / "engine.VRW") << "not this one";
        TChild engine;
        engine.Start({program.string()}, dir.Path(), {"DISPLAY="}, dir.Path() / "out");
        ASSERT_TRUE(engine.Wait());
        EXPECT_EQ(engine.ExitCode(), 1);
        const std::string out = ReadText(dir.Path() / "out");
        EXPECT_EQ(out.front(), '\a');
        EXPECT_THAT(out, HasSubstr("mygame.VRW"));
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_THAT(ReadText(dir.Path() / "mygame.log"), HasSubstr("mygame.VRW"));
    }
}

// Without a display no window can be made: the message goes to standard error (no box can be
// shown either) and the program fails. With no driver asked for by name, SDL would fall back
// to drawing off screen and the game would run unseen.
TEST(EngineProgramTest, NoDisplayEndsWithAClearMessage) {
    const struct {
        const char* Driver;
        const char* Message;
    } cases[] = {{"SDL_VIDEODRIVER=x11", "Failed to register the window class!"},
                 {"SDL_VIDEODRIVER=", "No display available"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Driver);
        TTempDir dir;
        const fs::path program = dir.Path() / "engine";
        fs::copy_file(ENGINE_PROGRAM, program);
        TGamePackage().Write(dir / "engine.VRW");
        TChild engine;
        engine.Start({program.string()}, dir.Path(), {"DISPLAY=", "WAYLAND_DISPLAY=", c.Driver},
                     dir.Path() / "out");
        ASSERT_TRUE(engine.Wait());
        EXPECT_EQ(engine.ExitCode(), 1);
        EXPECT_THAT(ReadText(dir.Path() / "out"), HasSubstr(c.Message));
    }
}

TEST(EngineProgramTest, HelpAndVersion) {
    TTempDir dir;
    for (const auto& [option, expected] : {std::pair{"--help", "Usage:"}, {"--version", "0.1.0"}}) {
        SCOPED_TRACE(option);
        TChild engine;
        engine.Start({ENGINE_PROGRAM, option}, dir.Path(), {}, dir.Path() / "out");
        ASSERT_TRUE(engine.Wait());
        EXPECT_EQ(engine.ExitCode(), 0);
        EXPECT_THAT(ReadText(dir.Path() / "out"), HasSubstr(expected));
    }
}
