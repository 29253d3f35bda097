/*
 * Reads and writes the player's settings as a small INI text whose [player] section holds
 * fullscreen, volume and show_stats. LoadSettings checks the file's kind and size, reads it whole
 * and hands the text to ParseSettings. ParseSettings fills a local copy and commits it only when
 * the whole text parses; otherwise it leaves the defaults and a problem. SaveSettings writes
 * FormatSettings' text to a temporary file, which rename then puts in place.
 */
#include "player/Settings.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Compared with the whole trimmed line, so "[Player]" or "[ player ]" does not count.
constexpr const char* Section = "[player]";
// Far more than the file ever holds: anything larger is not ours.
constexpr std::uintmax_t LargestFile = 64 * 1024;

// Only the lowercase words are accepted; "True" or "1" is a bad value.
bool ParseBool(const std::string& v, bool& out) {
    if (v == "true")
        out = true;
    else if (v == "false")
        out = false;
    else
        return false;
    return true;
}

// At most three digits, so n cannot overflow. 100 passes while 101 and 999 fail, leading zeros are
// allowed ("050" is 50), and signs or inner blanks are refused.
bool ParsePercent(const std::string& v, int32_t& out) {
    if (v.empty() || v.size() > 3) return false;
    int32_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > 100) return false;
    out = n;
    return true;
}

std::string Trim(const std::string& s) {
    // Strips spaces, tabs and a CRLF file's carriage return at both ends; an all-blank line
    // becomes empty.
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

} // namespace

fs::path SettingsPath(const char* xdgConfigHome, const char* home) {
    // XDG says a relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (xdgConfigHome && *xdgConfigHome && fs::path(xdgConfigHome).is_absolute())
        return fs::path(xdgConfigHome) / "mossgate" / "settings.ini";
    // HOME is used only when XDG_CONFIG_HOME gave nothing usable. The empty result tells callers
    // there is no place for the file.
    if (home && *home) return fs::path(home) / ".config" / "mossgate" / "settings.ini";
    return {};
}

// Reads into a local copy, so a bad line anywhere leaves settings at the defaults, never
// half-filled.
bool ParseSettings(const std::string& text, TPlayerSettings& settings, std::string& problem) {
    TPlayerSettings read;
    bool inSection = false, sawSection = false;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const std::string where = "line " + std::to_string(number);
        // Any other section ends the [player] part. A repeated [player] section resumes it, and
        // later values win.
        if (line[0] == '[') {
            inSection = line == Section;
            sawSection = sawSection || inSection;
            continue;
        }
        const size_t eq = line.find('=');
        // A line without "=" is refused even outside [player], since the text is then no INI file.
        if (eq == std::string::npos) {
            problem = where + " is no setting";
            settings = {};
            return false;
        }
        // Lines of other sections are skipped unchecked.
        if (!inSection) continue;
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "fullscreen")
            ok = ParseBool(value, read.Fullscreen);
        else if (key == "volume")
            ok = ParsePercent(value, read.Volume);
        else if (key == "show_stats")
            ok = ParseBool(value, read.ShowStats);
        // Keys of a later version are left to it.
        if (!ok) {
            problem = where + ": \"" + value + "\" is no value for " + key;
            settings = {};
            return false;
        }
    }
    // A text without [player], even an empty one, is refused.
    if (!sawSection) {
        problem = std::string("no ") + Section + " section";
        settings = {};
        return false;
    }
    settings = read;
    return true;
}

std::string FormatSettings(const TPlayerSettings& s) {
    auto b = [](bool v) { return v ? "true" : "false"; };
    return std::string(Section) + "\nfullscreen=" + b(s.Fullscreen) +
           "\nvolume=" + std::to_string(s.Volume) + "\nshow_stats=" + b(s.ShowStats) + "\n";
}

bool LoadSettings(const fs::path& path, TPlayerSettings& settings, std::string& problem) {
    settings = {};
    std::error_code ec;
    // A missing file or an empty path is no problem: the defaults, and true.
    if (path.empty() || !fs::exists(path, ec)) return true;
    // ec catches a kind or size that could not be found, and anything over 64 KiB is refused
    // before reading.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > LargestFile || ec) {
        problem = "not a settings file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Reaching the end of the file is fine; other failures, such as a file that could not be
    // opened, show here.
    if (!in && !in.eof()) {
        problem = "cannot be read";
        return false;
    }
    return ParseSettings(text.str(), settings, problem);
}

bool SaveSettings(const fs::path& path, const TPlayerSettings& settings, std::string& problem) {
    if (path.empty()) {
        problem = "no folder for settings (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    // Errors are ignored here; a missing folder shows as the failed write below.
    fs::create_directories(path.parent_path(), ec);
    // The process id in the name keeps two running players off the same temporary file, e.g.
    // settings.ini.tmp4242.
    const fs::path temporary =
        path.parent_path() / (path.filename().string() + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << FormatSettings(settings);
        // Flushed before the check, so a failed write is seen while the temporary can still be
        // removed.
        out.flush();
        if (!out) {
            problem = "cannot write " + temporary.string();
            fs::remove(temporary, ec);
            return false;
        }
    }
    // rename replaces the old file in one step.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = "cannot replace " + path.string();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}
