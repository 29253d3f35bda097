#pragma once
// The real engine program under a private X server, for end-to-end tests: child processes,
// Xvfb on a display it picks itself, xdotool, the window's pixels and the log beside the
// program. A test fixture derives from TEngineSession; the test target defines ENGINE_PROGRAM
// (the engine to copy into the scratch folder).
#include "engine/LogicalScreen.h"
#include "tests/support/GLContext.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vrwtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr auto Patience = 60s;
// The title bar of the test packages' games: their description's first line.
inline constexpr const char* TestGameTitle = "A test game";
// ... and the demo's.
inline constexpr const char* DemoTitle =
    "Mossgate demo: find the key and open the gate."; // llvmpipe on a loaded two-core machine can
                                                      // be slow

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until ready() holds or the patience runs out.
inline bool WaitFor(const std::function<bool()>& ready,
                    std::chrono::milliseconds patience = Patience) {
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
    void Signal(int signal) {
        if (Pid > 0) kill(Pid, signal);
    }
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
inline std::string RunCommand(const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const fs::path& scratch) {
    const fs::path out = scratch / "command.out";
    TChild child;
    child.Start(args, {}, env, out);
    if (!child.Wait() || child.ExitCode() != 0) return "";
    return ReadText(out);
}

// A private X server on a display it picks itself; its one screen is 800 x 600 unless given.
class TXServer {
public:
    explicit TXServer(const fs::path& scratch, const std::string& screen = "800x600x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        Server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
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
    // Ends the server, as a display that goes away does.
    void Stop() { Server.Kill(); }
    std::string Display;

private:
    TChild Server;
};

// The window whose title is name among the top-level windows and, under a window manager,
// their children (the frames it puts around them); 0 when there is none. (xdotool's name
// search misses titles that are set in UTF-8 only, as SDL's message box sets its own.)
inline ::Window FindWindowNamed(::Display* display, const std::string& name) {
    // Windows come and go while a program starts: one gone before it is asked about is no fault.
    const auto reporting = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    struct TRestore {
        ::Display* D;
        decltype(reporting) Handler;
        ~TRestore() {
            XSync(D, False);
            XSetErrorHandler(Handler);
        }
    } restore{display, reporting};
    std::function<::Window(::Window, int)> search = [&](::Window parentWindow, int depth) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (!XQueryTree(display, parentWindow, &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count && !found; ++i) {
            // Titles here are ASCII, which reads the same in every encoding a title can have.
            XTextProperty title{};
            if (!XGetWMName(display, children[i], &title) || !title.value) continue;
            if (std::string(reinterpret_cast<const char*>(title.value), title.nitems) == name)
                found = children[i];
            XFree(title.value);
        }
        for (unsigned i = 0; i < count && !found && depth > 0; ++i)
            found = search(children[i], depth - 1);
        if (children) XFree(children);
        return found;
    };
    return search(DefaultRootWindow(display), 2);
}

inline TRGBA ToRGBA(unsigned long pixel) {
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

class TEngineSession : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        Program = Dir.Path() / "engine";
        fs::copy_file(ENGINE_PROGRAM, Program);
        X = std::make_unique<TXServer>(Dir.Path(), ScreenSize());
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

    // The X server's screen; a test that needs a larger desktop says so.
    virtual std::string ScreenSize() const { return "800x600x24"; }

    // A decimal-comma locale: the documents' numbers must still read with their point. The
    // player's settings and saves live in the scratch folder, away from the user's.
    std::vector<std::string> Env() const {
        return {"DISPLAY=" + X->Display, "LC_ALL=de_DE.UTF-8",
                "XDG_CONFIG_HOME=" + (Dir.Path() / "config").string(),
                "XDG_DATA_HOME=" + (Dir.Path() / "data").string()};
    }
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
            return (EngineWindow = FindWindowNamed(Display, TestGameTitle)) != 0;
        })) << "no window; engine output: "
            << ReadText(Dir.Path() / "engine.out");
    }

    // Moves the pointer to a point of the logical 640 x 480 screen (x right, y down) wherever
    // the picture lies in the window, and clicks there.
    void ClickLogical(int x, int y, const char* button = "1") {
        XWindowAttributes a{};
        XGetWindowAttributes(Display, EngineWindow, &a);
        const TPixelRect p = FitViewport(a.width, a.height);
        const int wx = p.X + (x * p.Width + p.Width / 2) / LogicalWidth;
        const int wy = (a.height - p.Y - p.Height) + (y * p.Height + p.Height / 2) / LogicalHeight;
        Xdotool({"mousemove", "--window", std::to_string(EngineWindow), "--sync",
                 std::to_string(wx), std::to_string(wy), "click", button});
    }
    // Escape, the pause menu's "Quit", and "Quit" again when the game asks.
    void QuitThroughThePauseMenu() {
        Xdotool({"key", "Escape"});
        std::this_thread::sleep_for(300ms);
        ClickLogical(320, 305);
        std::this_thread::sleep_for(300ms);
        if (Engine.Running()) ClickLogical(260, 259);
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

    // Saves the screen as name in the player tests' build folder, to look at afterwards.
    void Screenshot(const std::string& name) {
        if (!OnPath("import")) return;
        const fs::path file = fs::path(VRW_BINARY_DIR) / "tests" / "player" / name;
        RunCommand({"/usr/bin/import", "-window", "root", "-crop", "640x480+0+0", file.string()},
                   Env(), Dir.Path());
    }

    // Where the player stood at the end: the engine logs it on its way out.
    bool PlayerAt(float& x, float& y, float& z) const {
        const std::string log = Log();
        const std::string line = "MSG : player at ";
        const size_t at = log.find(line);
        if (at == std::string::npos) return false;
        std::istringstream where(log.substr(at + line.size()));
        return static_cast<bool>(where >> x >> y >> z);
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

} // namespace vrwtest
