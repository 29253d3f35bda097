/*
 * Builds a folder that a static web server can host. It checks that the package and the three
 * player files exist, fills the template's @PACKAGE@ and @TITLE@ markers, writes the page, then
 * copies the engine files and the package beside it. Errors come back as text; "" means success.
 */
#include "tools/vrw/WebExport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The page names the package inside a script and an attribute: only names that need no
// quoting there are kept.
std::string ServedPackageName(const fs::path& package) {
    const std::string name = package.filename().string();
    // Empty, hidden (leading '.') or over-long names fall back to "game.vrw", as does any name
    // with a byte outside letters, digits, '.', '-' and '_': "my game.vrw" is served as
    // "game.vrw".
    if (name.empty() || name.size() > 64 || name[0] == '.') return "game.vrw";
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain) return "game.vrw";
    }
    return name;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the marker is not
    // replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

fs::path WebPlayerDir() {
    // An empty VRW_WEB_PLAYER counts as unset.
    if (const char* dir = std::getenv("VRW_WEB_PLAYER"); dir && *dir) return dir;
    return VRW_WEB_PLAYER_DIR;
}

std::string ExportWeb(const fs::path& package, const fs::path& out, const fs::path& playerDir) {
    std::error_code ec;
    if (!fs::is_regular_file(package, ec)) return "cannot find the game package " + package.string();
    // Every input is checked before the output folder is touched, so a missing player file leaves
    // it unchanged.
    for (const char* part : {"engine.js", "engine.wasm", "index.html"})
        if (!fs::is_regular_file(playerDir / part, ec))
            return "the web player is not built (" + (playerDir / part).string() +
                   " is missing): run tools/web/build-web.sh";

    std::ifstream templateFile(playerDir / "index.html", std::ios::binary);
    std::ostringstream page;
    page << templateFile.rdbuf();
    if (!templateFile) return "cannot read " + (playerDir / "index.html").string();

    fs::create_directories(out, ec);
    if (ec) return "cannot create " + out.string() + ": " + ec.message();
    const std::string served = ServedPackageName(package);
    // The title is the served name without its extension: "mygame.vrw" gives "mygame".
    const std::string stem = fs::path(served).stem().string();
    std::string html = ReplaceAll(page.str(), "@PACKAGE@", served);
    html = ReplaceAll(html, "@TITLE@", stem);
    {
        std::ofstream index(out / "index.html", std::ios::binary | std::ios::trunc);
        index << html;
        if (!index) return "cannot write " + (out / "index.html").string();
    }
    const auto copy = [&](const fs::path& from, const fs::path& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        return ec ? "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message()
                  : std::string();
    };
    for (const char* part : {"engine.js", "engine.wasm"})
        if (std::string problem = copy(playerDir / part, out / part); !problem.empty())
            return problem;
    return copy(package, out / served);
}
