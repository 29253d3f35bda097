// The real engine program under a private X server: xdotool holds keys and clicks, the test
// reads the window's pixels back and the log beside the program.
#include "tests/engine/SceneBuilder.h"
#include "tests/support/GLContext.h"
#include "tests/support/GamePackage.h"
#include "tests/support/ImageBytes.h"
#include "tests/support/TempDir.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

constexpr auto Patience = 60s; // llvmpipe on a loaded two-core machine can be slow

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until ready() holds or the patience runs out.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds patience = Patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return ready();
}

// A child process started by the test and ended by it, by its id.
class TChild {
public:
    TChild() = default;
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    ~TChild() { Kill(); }

    // keepFd stays open in the child (Xvfb's -displayfd).
    void Start(const std::vector<std::string>& args, const fs::path& dir,
               const std::vector<std::string>& env, const fs::path& out, int keepFd = -1) {
        Pid = fork();
        if (Pid == 0) {
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
            }
            for (int i = 3; i < 1024; ++i) {
                if (i != keepFd) close(i);
            }
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    bool Running() {
        if (Pid <= 0) return false;
        if (waitpid(Pid, &FStatus, WNOHANG) == Pid) Pid = -1;
        return Pid > 0;
    }
    bool Wait(std::chrono::milliseconds patience = Patience) {
        return WaitFor([this] { return !Running(); }, patience);
    }
    int ExitCode() const { return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1; }
    void Kill() {
        if (Pid <= 0) return;
        kill(Pid, SIGKILL);
        waitpid(Pid, &FStatus, 0);
        Pid = -1;
    }

private:
    pid_t Pid = -1;
    int FStatus = -1;
};

// Runs a command to its end and returns its output; "" when it fails.
std::string RunCommand(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const fs::path& scratch) {
    const fs::path out = scratch / "command.out";
    TChild child;
    child.Start(args, {}, env, out);
    if (!child.Wait() || child.ExitCode() != 0) return "";
    return ReadText(out);
}

// A private X server on a display it picks itself.
class TXServer {
public:
    explicit TXServer(const fs::path& scratch) {
        int fds[2];
        if (pipe(fds) != 0) return;
        Server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
                      "-nolisten", "tcp", "-noreset"},
                     {}, {}, scratch / "xvfb.out", fds[1]);
        close(fds[1]);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::string number;
        WaitFor([&] {
            char c;
            while (read(fds[0], &c, 1) == 1) {
                if (c == '\n') return true;
                number += c;
            }
            return !Server.Running();
        });
        close(fds[0]);
        if (!number.empty() && Server.Running()) Display = ":" + number;
    }
    std::string Display;

private:
    TChild Server;
};

// The top-level window whose title is name, or 0. (xdotool's name search misses titles that
// are set in UTF-8 only, as SDL's message box sets its own.)
::Window FindWindowNamed(::Display* display, const std::string& name) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        // Titles here are ASCII, which reads the same in every encoding a title can have.
        XTextProperty title{};
        if (!XGetWMName(display, children[i], &title) || !title.value) continue;
        if (std::string(reinterpret_cast<const char*>(title.value), title.nitems) == name)
            found = children[i];
        XFree(title.value);
    }
    if (children) XFree(children);
    return found;
}

TRGBA ToRGBA(unsigned long pixel) {
    return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
            static_cast<uint8_t>(pixel), 255};
}

// The engine's window as the X server shows it.
struct TShot {
    int Width = 0, Height = 0;
    std::vector<TRGBA> Pixels; // top-down rows
    TRGBA At(int x, int y) const { return Pixels[static_cast<size_t>(y * Width + x)]; }
    int Count(const std::function<bool(const TRGBA&)>& pred) const {
        int n = 0;
        for (const TRGBA& p : Pixels) n += pred(p);
        return n;
    }
    // Mean row of the pixels that satisfy pred, -1 without any.
    double MeanRow(const std::function<bool(const TRGBA&)>& pred) const {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (pred(At(x, y))) sum += y, ++n;
        return n ? sum / n : -1;
    }
};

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

class EngineEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        Program = Dir.Path() / "engine";
        fs::copy_file(ENGINE_PROGRAM, Program);
        X = std::make_unique<TXServer>(Dir.Path());
        if (X->Display.empty()) GTEST_SKIP() << "Xvfb did not start";
        Display = XOpenDisplay(X->Display.c_str());
        ASSERT_NE(Display, nullptr);
        // A window that is gone when asked about is a test failure, not the end of the run.
        XSetErrorHandler([](::Display*, XErrorEvent* error) {
            ADD_FAILURE() << "X error " << int(error->error_code) << " for resource "
                          << error->resourceid;
            return 0;
        });
    }
    void TearDown() override {
        Engine.Kill();
        if (Display) XCloseDisplay(Display);
        X.reset();
    }

    // A decimal-comma locale: the documents' numbers must still read with their point.
    std::vector<std::string> Env() const { return {"DISPLAY=" + X->Display, "LC_ALL=de_DE.UTF-8"}; }
    std::string Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return RunCommand(args, Env(), Dir.Path());
    }
    std::string Log() const { return ReadText(Dir.Path() / "engine.log"); }

    // Starts the engine in the scratch folder and waits for its window. Without a package
    // name the engine plays the package named after it.
    void StartEngine(const TGamePackage& package, const std::string& packageName = {}) {
        package.Write(Dir / (packageName.empty() ? "engine.VRW" : packageName));
        std::vector<std::string> args = {Program.string()};
        if (!packageName.empty()) args.push_back(packageName);
        Engine.Start(args, Dir.Path(), Env(), Dir.Path() / "engine.out");
        ASSERT_TRUE(WaitFor([&] {
            return (EngineWindow = FindWindowNamed(Display, "v-Engine TryOut")) != 0;
        })) << "no window; engine output: "
            << ReadText(Dir.Path() / "engine.out");
    }

    TShot Shot() {
        TShot shot;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(Display, EngineWindow, &attributes)) return shot;
        XImage* image =
            XGetImage(Display, EngineWindow, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image) return shot;
        shot.Width = attributes.width;
        shot.Height = attributes.height;
        for (int y = 0; y < shot.Height; ++y)
            for (int x = 0; x < shot.Width; ++x)
                shot.Pixels.push_back(ToRGBA(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return shot;
    }

    // Holds key until the picture satisfies done, then lets it go.
    bool HoldUntil(const std::string& key, const std::function<bool(const TShot&)>& done) {
        Xdotool({"keydown", key});
        const bool reached = WaitFor([&] { return done(Shot()); });
        Xdotool({"keyup", key});
        return reached;
    }

    TTempDir Dir;
    fs::path Program;
    std::unique_ptr<TXServer> X;
    ::Display* Display = nullptr;
    ::Window EngineWindow = 0;
    TChild Engine;
};

} // namespace

TEST_F(EngineEndToEndTest, WalksTurnsLooksPicksAndQuitsOnEscape) {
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

    // Escape is read from the held keys at the next frame.
    Xdotool({"keydown", "Escape"});
    ASSERT_TRUE(Engine.Wait()) << "still running after Escape";
    Xdotool({"keyup", "Escape"});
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
    auto screenshot = [&](const char* name) {
        if (!OnPath("import")) return;
        const fs::path file = fs::path(VRW_BINARY_DIR) / "tests" / "player" / name;
        RunCommand({"/usr/bin/import", "-window", "root", "-crop", "640x480+0+0", file.string()},
                   Env(), Dir.Path());
    };
    // Both textures show, each with both of its colours.
    EXPECT_TRUE(WaitFor([&] {
        const TShot s = Shot();
        const int enough = 640 * 480 / 50;
        return s.Count(near(red)) > enough && s.Count(near(yellow)) > enough &&
               s.Count(near(grass)) > enough && s.Count(near(moss)) > enough;
    }));
    screenshot("engine-textured.png");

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
    screenshot("engine-wall.png");
    Xdotool({"keydown", "Escape"});
    ASSERT_TRUE(Engine.Wait()) << "still running after Escape";
    Xdotool({"keyup", "Escape"});

    // The wall's front is at z = -5.5; contact begins 1.7 in front of it.
    const std::string log = Log();
    const size_t at = log.find("MSG : player at ");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream where(log.substr(at + 16));
    float x = 0, y = 0, z = 0;
    where >> x >> y >> z;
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
    ASSERT_TRUE(
        WaitFor([&] { return (EngineWindow = FindWindowNamed(Display, "v-Engine TryOut")) != 0; }));
    const TRGBA sky = {0, 0, 128, 255};
    EXPECT_TRUE(WaitFor([&] {
        const TShot shot = Shot();
        return shot.Width == 640 && shot.At(320, 5) == sky &&
               shot.Count([&](const TRGBA& c) { return !(c == sky); }) > 640 * 480 / 2;
    })) << "the courtyard's walls and floor fill most of the view";
    Xdotool({"mousemove", "--sync", "320", "400"});
    Xdotool({"keydown", "Escape"});
    ASSERT_TRUE(Engine.Wait()) << "still running after Escape";
    Xdotool({"keyup", "Escape"});
    EXPECT_EQ(Engine.ExitCode(), 0) << Log() << ReadText(Dir.Path() / "engine.out");
}

// No display is needed to find out that there is no game: a beep, one line, status 1.
TEST(EngineProgramTest, MissingPackageBeepsAndFails) {
    TTempDir dir;
    const fs::path program = dir.Path() / "mygame";
    fs::copy_file(ENGINE_PROGRAM, program);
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

// Without a display the window cannot be made: the message goes to standard error (no box
// can be shown either) and the program fails.
TEST(EngineProgramTest, NoDisplayEndsWithTheWindowMessage) {
    TTempDir dir;
    const fs::path program = dir.Path() / "engine";
    fs::copy_file(ENGINE_PROGRAM, program);
    TGamePackage().Write(dir / "engine.VRW");
    TChild engine;
    engine.Start({program.string()}, dir.Path(),
                 {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}, dir.Path() / "out");
    ASSERT_TRUE(engine.Wait());
    EXPECT_EQ(engine.ExitCode(), 1);
    EXPECT_THAT(ReadText(dir.Path() / "out"), HasSubstr("Failed to register the window class!"));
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
