// The browser export: the folder it writes, its refusals, and the demo played in headless
// Chromium from that folder served on 127.0.0.1.
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"
#include "tools/vrw/Vrw.h"
#include "tools/vrw/WebExport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stand-in for the web build: the page template and two files that play no part here.
fs::path FakePlayer(const TTempDir& dir) {
    const fs::path player = dir.Path() / "player";
    fs::create_directories(player);
    std::ofstream(player / "index.html") << "<title>@TITLE@</title><script>['@PACKAGE@']</script>";
    std::ofstream(player / "engine.js") << "// js";
    std::ofstream(player / "engine.wasm") << "wasm";
    return player;
}

TEST(WebExport, WritesThePageThePlayerAndThePackage) {
    struct TCase {
        const char* Package;
        const char* Served; // the name the page loads it by
    };
    const TCase cases[] = {
        {"castle.vrw", "castle.vrw"},
        {"My Game's.vrw", "game.vrw"}, // a name the page would have to quote
        {"<x>.vrw", "game.vrw"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Package);
        TTempDir dir;
        const fs::path player = FakePlayer(dir);
        const fs::path package = dir.Path() / c.Package;
        std::ofstream(package) << "package bytes";
        const fs::path out = dir.Path() / "out" / "web";
        ASSERT_EQ(ExportWeb(package, out, player), "");
        const std::string served = c.Served;
        EXPECT_EQ(ReadText(out / served), "package bytes");
        EXPECT_EQ(ReadText(out / "engine.wasm"), "wasm");
        const std::string page = ReadText(out / "index.html");
        EXPECT_NE(page.find("['" + served + "']"), std::string::npos) << page;
        EXPECT_EQ(page.find('@'), std::string::npos) << page;
    }
}

TEST(WebExport, RefusesWhatItCannotShip) {
    TTempDir dir;
    const fs::path player = FakePlayer(dir);
    const fs::path package = dir.Path() / "game.vrw";
    std::ofstream(package) << "x";
    fs::remove(dir.Path() / "player" / "engine.wasm");
    EXPECT_NE(ExportWeb(package, dir.Path() / "out", player).find("the web player is not built"),
              std::string::npos);
    EXPECT_NE(ExportWeb(dir.Path() / "none.vrw", dir.Path() / "out", player)
                  .find("cannot find the game package"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir.Path() / "out"));
}

// The demo in the browser: its first frame, a click that opens the verb menu, a key that
// walks and a sound started (tools/web/check-web.js does the playing).
TEST(WebExport, PlaysTheDemoInHeadlessChromium) {
    const fs::path demo = fs::path(VRW_BINARY_DIR) / "demo" / "demo.vrw";
    const fs::path player = WebPlayerDir();
    const fs::path checker = fs::path(VRW_SOURCE_DIR) / "tools" / "web" / "check-web.js";
    if (!fs::exists(player / "engine.wasm"))
        GTEST_SKIP() << "no web player at " << player
                     << " (emscripten absent, or tools/web/build-web.sh not run)";
    if (!HaveProgram("/usr/bin/chromium") || !HaveProgram("/usr/bin/node") ||
        !fs::exists(fs::path(VRW_SOURCE_DIR) / "tools/web/node_modules/puppeteer-core"))
        GTEST_SKIP() << "no chromium, node or puppeteer-core (tools/install-deps.sh installs them)";
    if (!fs::exists(demo)) GTEST_SKIP() << "no demo package at " << demo;
    TTempDir dir;
    const fs::path out = dir.Path() / "web";
    // Through the command an author runs: the check first, then the export.
    std::istringstream in;
    std::ostringstream vrwOut, vrwErr;
    ASSERT_EQ(RunVrw({"export", "--web", demo.string(), out.string()}, in, vrwOut, vrwErr), 0)
        << vrwErr.str();
    const TToolRun run = RunTool("node " + Quoted(checker.string()) + " " + Quoted(out.string()) + " 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
}

} // namespace
