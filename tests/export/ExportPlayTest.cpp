// The demo exported by the real vrw, unpacked from its archive and played where the kit is
// not: in a bubblewrap sandbox that holds the system's files but not the build tree, and in
// which every library the export ships is hidden from the system's folders, so that the game
// runs only if the player finds them in its own lib/. Under a private X server: the welcome,
// the brass key picked and looked at, a few steps.
#include "tests/support/EngineSession.h"

#include <algorithm>
#include <optional>

using namespace vrwtest;

namespace {

bool Brass(const TRGBA& c) {
    return c.R > 140 && 2 * c.G > c.R && 3 * c.B < c.G;
}

std::optional<std::pair<int, int>> BrassCentroid(const TShot& shot) {
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 420 && y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x)
            if (Brass(shot.At(x, y))) sx += x, sy += y, ++n;
    // The loading screen is all of that colour; the key is a small part of the scene.
    if (n < 100 || n > shot.Width * shot.Height / 10) return std::nullopt;
    return std::make_pair(static_cast<int>(sx / n), static_cast<int>(sy / n));
}

// Runs a program to its end; its exit status, -1 when it did not end in time.
int RunStatus(const std::vector<std::string>& args, const fs::path& scratch) {
    TChild child;
    child.Start(args, {}, {}, scratch / "status.out");
    if (!child.Wait()) return -1;
    return child.ExitCode();
}

class ExportPlayTest : public TEngineSession {
protected:
    // The export, unpacked from its archive into a folder of its own.
    fs::path ExportDemo() {
        const fs::path demo = fs::path(VRW_BINARY_DIR) / "demo" / "demo.vrw";
        if (!fs::exists(demo)) return {};
        const fs::path work = Dir.Path() / "work";
        fs::create_directories(work / "unpacked");
        fs::copy_file(demo, work / "demo.vrw");
        const std::string out = RunCommand({VRW_PROGRAM, "export", "--linux",
                                            (work / "demo.vrw").string(), (work / "demo").string()},
                                           {}, Dir.Path());
        EXPECT_NE(out.find("wrote "), std::string::npos) << ReadText(Dir.Path() / "command.out");
        RunCommand(
            {"tar", "-xzf", (work / "demo.tar.gz").string(), "-C", (work / "unpacked").string()},
            {}, Dir.Path());
        return work / "unpacked" / "demo";
    }

    // The sandbox's command line: the system's programs, libraries and settings read-only,
    // the game's folder writable, nothing of the build tree, a clean environment.
    std::vector<std::string> Sandbox(const fs::path& game) {
        std::vector<std::string> args = {"bwrap",     "--ro-bind", "/usr", "/usr",
                                         "--ro-bind", "/etc",      "/etc"};
        for (const char* link : {"/lib", "/lib64", "/bin", "/sbin"}) {
            std::error_code ec;
            const fs::path target = fs::read_symlink(link, ec);
            if (!ec)
                args.insert(args.end(), {"--symlink", target.string(), link});
            else if (fs::is_directory(link))
                args.insert(args.end(), {"--ro-bind", link, link});
        }
        args.insert(args.end(), {"--proc",       "/proc",          "--dev",
                                 "/dev",         "--tmpfs",        "/tmp",
                                 "--ro-bind",    "/tmp/.X11-unix", "/tmp/.X11-unix",
                                 "--tmpfs",      "/home",          "--bind",
                                 game.string(),  game.string(),    "--chdir",
                                 game.string(),  "--unshare-pid",  "--die-with-parent",
                                 "--clearenv",   "--setenv",       "HOME",
                                 "/home",        "--setenv",       "DISPLAY",
                                 X->Display,     "--setenv",       "PATH",
                                 "/usr/bin:/bin"});
        // Each shipped library's system copy, wherever the system's folders hold it, reads as
        // an empty file.
        for (const auto& lib : fs::directory_iterator(game / "lib")) {
            for (const char* folder :
                 {"/usr/lib/x86_64-linux-gnu", "/usr/lib", "/lib/x86_64-linux-gnu"}) {
                std::error_code ec;
                const fs::path system = fs::canonical(fs::path(folder) / lib.path().filename(), ec);
                if (!ec) args.insert(args.end(), {"--ro-bind", "/dev/null", system.string()});
            }
        }
        return args;
    }
};

} // namespace

TEST_F(ExportPlayTest, TheExportedDemoPlaysWithoutTheKit) {
    if (IsSkipped()) return;
    const fs::path game = ExportDemo();
    if (game.empty()) GTEST_SKIP() << "no demo package";
    ASSERT_TRUE(fs::exists(game / "demo")) << "the archive holds no player";

    bool sandboxed =
        OnPath("bwrap") && RunStatus({"bwrap", "--ro-bind", "/", "/", "true"}, Dir.Path()) == 0;
    std::vector<std::string> args;
    std::vector<std::string> env;
    if (sandboxed) {
        args = Sandbox(game);
        // The kit is not there to be found: not the build tree, not the folder it was exported
        // from.
        std::vector<std::string> probe = args;
        probe.insert(probe.end(), {"/usr/bin/test", "-e", VRW_BINARY_DIR});
        EXPECT_EQ(RunStatus(probe, Dir.Path()), 1) << "the build tree is visible in the sandbox";
        args.push_back("./demo");
    } else {
        // No namespaces here: a clean environment and the folder's own copy at least.
        args = {"/usr/bin/env", "-i", "DISPLAY=" + X->Display, "HOME=" + game.string(), "./demo"};
    }
    Engine.Start(args, game, env, Dir.Path() / "engine.out");
    ASSERT_TRUE(WaitFor([&] { return (EngineWindow = FindWindowNamed(Display, DemoTitle)) != 0; }))
        << ReadText(Dir.Path() / "engine.out");

    // The log goes beside the player, named after it.
    const auto logHas = [&](const std::string& text) {
        return WaitFor([&] { return ReadText(game / "demo.log").find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logHas("start event 1: Welcome to Mossgate!")) << ReadText(game / "demo.log");
    Xdotool({"mousemove", "--sync", "600", "150"});
    TShot shot;
    ASSERT_TRUE(WaitFor([&] { return BrassCentroid(shot = Shot()).has_value(); }))
        << "the brass key is not in view";
    const auto [kx, ky] = *BrassCentroid(shot);
    Xdotool({"mousemove", "--sync", std::to_string(kx), std::to_string(ky), "click", "1"});
    EXPECT_TRUE(logHas("picked Brass key (id ")) << ReadText(game / "demo.log");
    // The verb menu opens at the pointer; its "Look" button sits 34, 44 into it.
    const int mx = std::min(kx, 640 - 240), my = std::clamp(ky - 4, 0, 480 - 118);
    Xdotool(
        {"mousemove", "--sync", std::to_string(mx + 34), std::to_string(my + 44), "click", "1"});
    EXPECT_TRUE(logHas("Look Brass key: event 2: A small brass key"))
        << ReadText(game / "demo.log");

    // A few steps forward change the picture.
    const TShot before = Shot();
    Xdotool({"keydown", "Up"});
    std::this_thread::sleep_for(600ms);
    Xdotool({"keyup", "Up"});
    EXPECT_TRUE(WaitFor([&] {
        const TShot now = Shot();
        return now.Width == before.Width && now.Pixels != before.Pixels;
    })) << "the walk did not move the view";
    Engine.Kill();

    if (!sandboxed)
        GTEST_SKIP() << "bwrap cannot make a sandbox here: played with env -i from the unpacked "
                        "copy instead, with the system's libraries visible";
}
