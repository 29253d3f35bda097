/*
 * Checks a game package and turns it into something players run without the kit, through one
 * exporter function per target taken from a fixed table. ExportGame refuses a package whose check
 * reports errors unless forced, then runs the exporter. The Linux exporter validates the output
 * paths and the player program, and collects the shared libraries to ship. It builds the whole
 * folder in a hidden staging folder beside the output, renames it into place, and only then packs
 * it into a .tar.gz of the same name. SafeGameName and ReadGameNames supply the file name and
 * title that the player file, desktop entry and README share.
 */
#include "export/GameExport.h"

#include "common/Stream.h"
#include "export/GameIcon.h"
#include "export/SharedLibraries.h"
#include "export/TarGz.h"
#include "logic/SaveSlots.h"
#include "package/DataFile.h"
#include "tools/vrw/GameCheck.h"
#include "tools/vrw/WebExport.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// SafeGameName's byte cap on the name it builds; a character whose bytes would cross it ends the
// name before that character.
constexpr size_t MaxNameBytes = 64;

// A target name paired with the exporter that ExporterFor hands out for it.
struct TTarget {
    const char* Name;
    TExporter Exporter;
};

// One row per target; a build without a target's tool chain has no exporter for it.
const TTarget Targets[] = {
    {"linux", ExportLinux},
    {"web", ExportWebGame},
};

// True only for a regular file the running user may execute: a folder, a missing path or a file
// without an execute bit gives false, and filesystem errors land in ec instead of throwing.
bool IsProgram(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// What the game calls itself, from game.xml: its title, else its description's first line,
// else fallback. A game.xml that cannot be read gives fallback: the check has said why.
struct TGameNames {
    // Starts as the fallback and is replaced only by a non-empty first line of the title or
    // description.
    std::string Title;
    // Stays "" when game.xml is unreadable or has no game element; BuildFolder hands it to
    // GameIdFor as it is.
    std::string GameId;
};

// The first non-blank line, without its leading whitespace or trailing spaces and tabs: "\n  Cave
// Run  \nmore" gives "Cave Run", and text of only whitespace gives "".
std::string FirstLine(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    const size_t end = text.find_first_of("\r\n", start);
    // With no line end, npos as the length takes the rest of the text.
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    // The line starts with a non-blank character, so find_last_not_of never gives npos here: "Cave
    // Run  " has its last letter at 7, keeping 8 bytes.
    return line.substr(0, line.find_last_not_of(" \t") + 1);
}

TGameNames ReadGameNames(TDataFile& package, const std::string& fallback) {
    // Both fields start at their fallbacks, so every early return and caught error yields the
    // fallback title and an empty id.
    TGameNames names{fallback, ""};
    try {
        TMemoryStream text;
        if (package.ReadEntry("xml", "game.xml", text) < 0) return names;
        const std::unique_ptr<TXMLNode> root =
            TXMLStringReader(std::string(text.Data().begin(), text.Data().end())).Parse();
        // A parse that yields no root, or a root without a game child, keeps the fallbacks.
        const TXMLNode* game = root ? root->FindChild("game") : nullptr;
        if (!game) return names;
        std::string title = FirstLine(game->ChildValue("title"));
        if (title.empty()) title = FirstLine(game->ChildValue("description"));
        if (!title.empty()) names.Title = title;
        names.GameId = game->ChildValue("gameid");
    } catch (const EVrwError&) {
    }
    return names;
}

// The player finds its libraries in lib/ beside itself only through DT_RPATH: a DT_RUNPATH
// would serve the player's own needs but not those of the libraries it loads.
void RequireOriginRpath(const std::string& player) {
    // Only the DT_RPATH string is searched, split on ":": "/opt/x:$ORIGIN/lib" gives "/opt/x" then
    // "$ORIGIN/lib", and the second matches. A player with $ORIGIN/lib only in its DT_RUNPATH is
    // refused.
    const TElfDynamic dynamic = ReadElfDynamic(ReadFileBytes(player));
    std::stringstream folders(dynamic.Rpath);
    for (std::string folder; std::getline(folders, folder, ':');)
        if (folder == "$ORIGIN/lib" || folder == "${ORIGIN}/lib") return;
    throw EInvalidOperation("the player \"" + player +
                            "\" does not look for its libraries in lib/ beside itself (its "
                            "run path has no $ORIGIN/lib); use the player the kit builds");
}

// symlink_status makes a symlink count as existing even when it dangles or points at an empty
// folder, so only a real empty directory or nothing at all passes.
void RequireEmptyOrMissing(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return;
    if (fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec)) return;
    throw EInvalidOperation("\"" + path.string() + "\" already exists; export into a new folder");
}

// Backslashes, quotes and "$" inside a double-quoted Exec argument, each escape doubled for
// the string escaping that comes first.
std::string DesktopEntry(const std::string& title, const std::string& name) {
    // Titles go into a one-line value: line ends would start a new key.
    std::string value;
    // The title goes into a Name value, where a backslash is an escape; each is doubled below.
    for (char c : title) value += (c == '\n' || c == '\r') ? ' ' : c;
    std::string escaped;
    for (char c : value) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The player finds its package in the folder it is started in: the command goes to the
    // folder this file lies in (%k), wherever the folder was moved.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           escaped +
           "\n"
           "Comment=A game made with Mossgate\n"
           "Exec=sh -c \"cd \\\\\"\\\\$(dirname \\\\\"\\\\$0\\\\\")\\\\\" && exec ./" +
           name +
           "\" %k\n"
           "Icon=" +
           name +
           "\n"
           "Terminal=false\n"
           "Categories=Game;AdventureGame;\n";
}

// The underline is as many "=" as the title has bytes, capped at 72: a 10-byte title gets 10, a
// 100-byte one 72. The sed line replaces %k with the quoted absolute path of the desktop file, so
// a copy in the applications folder still finds the game folder.
std::string PlayerText(const std::string& title, const std::string& name,
                       const std::string& savesFolder) {
    return title + "\n" + std::string(title.size() < 72 ? title.size() : 72, '=') +
           "\n\n"
           "Starting the game\n"
           "  Open a terminal in this folder and type ./" +
           name +
           " (the game looks for\n"
           "  " +
           name + ".vrw in the folder it is started in). " + name +
           ".desktop starts it too:\n"
           "  open it from this folder in a file manager that runs desktop files. To list\n"
           "  the game in your applications menu, run in this folder:\n"
           "    mkdir -p ~/.local/share/applications ~/.local/share/icons/hicolor/256x256/apps\n"
           "    cp " +
           name +
           ".png ~/.local/share/icons/hicolor/256x256/apps/\n"
           "    sed \"s|%k|\\\"$PWD/" +
           name + ".desktop\\\"|\" " + name + ".desktop > ~/.local/share/applications/" + name +
           ".desktop\n"
           "  It needs a 64-bit PC Linux desktop with OpenGL (X11, or Wayland with\n"
           "  XWayland). Everything else it needs is in lib/. Without a sound device the\n"
           "  game plays silently.\n\n"
           "Keys\n"
           "  Arrow keys or W, A, S, D    walk and turn\n"
           "  Page Up, Page Down          look up and down; Space levels the view\n"
           "  Left mouse button           act on a thing: Look, Use, Get, Talk\n"
           "  Right mouse button          the menu and the inventory\n"
           "  Escape                      pause: settings, save, load, quit\n"
           "  F5, F9                      quick save, quick load\n"
           "  F11 or Alt+Enter            full screen\n\n"
           "Saves and settings\n"
           "  Saves: ~/.local/share/mossgate/saves/" +
           savesFolder +
           "/\n"
           "  (or $XDG_DATA_HOME/mossgate/saves/" +
           savesFolder +
           "/)\n"
           "  Settings: ~/.config/mossgate/settings.ini\n"
           "  The game writes its log, " +
           name + ".log, into this folder.\n";
}

// The string's bytes go out unchanged, with no line-end conversion.
void WriteText(const fs::path& path, const std::string& text) {
    WriteFileBytes(path.string(), std::vector<uint8_t>(text.begin(), text.end()));
}

// A new, private folder beside out, where the export is put together before it takes out's
// name: a failed export leaves nothing that looks finished.
fs::path StagingFolder(const fs::path& out) {
    // For out "/home/a/Cave" the pattern is "/home/a/.Cave.export-XXXXXX". mkdtemp rewrites the
    // six X's in place and creates the folder with owner-only permissions, which is why
    // ExportLinux widens them before the rename.
    std::string pattern =
        (out.parent_path() / ("." + out.filename().string() + ".export-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw EStreamError("cannot create a folder beside \"" + out.string() + "\"");
    return pattern;
}

// The kit builds the player with its debugging information, most of its size; players
// download it without. Where binutils are missing the player goes as it is.
void StripDebugInfo(const fs::path& program) {
    // The status is ignored, so a missing strip or a failed run leaves the file as it was copied.
    int status = 0;
    RunProgramOutput({"strip", "--strip-debug", "--", program.string()}, status);
}

// The package as players get it: every entry packed again at the codec's best effort (the
// editor stores its edits quickly). A package with an entry that cannot be read (exported
// with --force) goes byte for byte.
void WriteShippedPackage(const std::string& from, const fs::path& to) {
    // Any EVrwError from opening, reading or building drops the rebuilt file and falls back to a
    // byte copy of the original.
    try {
        TDataFile package(from);
        TPackageBuilder builder(to.string());
        // Keys join the folded folder and name with a NUL, so a later entry whose names fold to
        // the same pair is skipped rather than packed twice.
        std::set<std::string> seen;
        for (const TEntryInfo& e : package.Entries()) {
            // The store only ever reads the first of two entries of the same folder and name.
            if (!seen.insert(FoldEntryName(e.Folder) + '\0' + FoldEntryName(e.Name)).second)
                continue;
            TMemoryStream data;
            if (package.ReadEntry(e.Folder, e.Name, data) < 0)
                throw EDamagedData("entry " + e.Folder + "/" + e.Name + " cannot be read");
            builder.Add(e.Folder, e.Name, data.Data());
        }
        builder.Commit();
    } catch (const EVrwError&) {
        std::error_code ec;
        // copy_file refuses an existing target by default, so the partial output goes first.
        fs::remove(to, ec);
        fs::copy_file(from, to);
    }
}

// The package is opened once here for both the names and the icon. The player is stripped before
// its permissions are set to 0755, so the copy that ships is the stripped one.
void BuildFolder(const fs::path& dir, const TExportRequest& request, const std::string& name,
                 const std::string& player, const std::vector<TSharedLibrary>& libraries) {
    TDataFile package(request.Package);
    const TGameNames names = ReadGameNames(package, name);
    fs::copy_file(player, dir / name);
    StripDebugInfo(dir / name);
    fs::permissions(dir / name, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    WriteShippedPackage(request.Package, dir / (name + ".vrw"));
    fs::create_directory(dir / "lib");
    for (const TSharedLibrary& library : libraries)
        fs::copy_file(library.Path, dir / "lib" / library.Soname);
    WriteText(dir / (name + ".desktop"), DesktopEntry(names.Title, name));
    const std::vector<uint8_t> icon = EncodeIconPng(GameIcon(package));
    WriteFileBytes((dir / (name + ".png")).string(), icon);
    // The README's saves folder comes from the game id, with the shipped package's file name
    // NAME.vrw as the second argument.
    const std::string saves = GameFolderName(GameIdFor(names.GameId, name + ".vrw"));
    WriteText(dir / "README.txt", PlayerText(names.Title, name, saves));
}

// 1 gives "1 error"; 0 and 2 give "0 errors" and "2 errors".
std::string Errors(size_t count) {
    return std::to_string(count) + (count == 1 ? " error" : " errors");
}

} // namespace

// An exact, case-sensitive match on the table's names: "Linux" gives nullptr.
TExporter ExporterFor(const std::string& target) {
    for (const TTarget& t : Targets)
        if (target == t.Name) return t.Exporter;
    return nullptr;
}

// Lines come in a fixed order: the listing problem, then unreadable entries, then findings of
// error severity; other findings are left out.
std::vector<std::string> ExportBlockers(TDataFile& package) {
    const TPackageCheck check = CheckPackage(package);
    std::vector<std::string> problems;
    if (!check.ListProblem.empty()) problems.push_back(check.ListProblem);
    for (const TUnreadableEntry& e : check.Unreadable)
        problems.push_back("error: " + e.Folder + "/" + e.Name + ": " + e.Problem);
    for (const TFinding& f : check.Findings)
        if (f.Severity == TSeverity::Error) problems.push_back(FindingText(f));
    return problems;
}

TExportResult ExportGame(const std::string& target, const TExportRequest& request) {
    const TExporter exporter = ExporterFor(target);
    if (!exporter)
        throw EInvalidOperation("export for the " + target + " is not available in this build");
    std::error_code ec;
    if (!fs::is_regular_file(request.Package, ec))
        throw EInvalidOperation("no package file \"" + request.Package + "\"");
    std::vector<std::string> problems;
    {
        // The scope closes this package before the exporter runs, since the exporter opens the
        // package file again itself.
        TDataFile package(request.Package);
        problems = ExportBlockers(package);
    }
    // With problems, only Force lets the export go on; the refusal carries the lines so callers
    // can show each one.
    if (!problems.empty() && !request.Force)
        throw EExportRefused("\"" + request.Package + "\" has " + Errors(problems.size()) +
                                 " that vrw check reports; fix them, or export anyway "
                                 "with --force",
                             problems);
    TExportResult result = exporter(request);
    // Placed first, ahead of any warnings the exporter returned.
    if (!problems.empty())
        result.Warnings.insert(result.Warnings.begin(),
                               "exported with " + Errors(problems.size()) +
                                   " that vrw check reports: the game may fail where "
                                   "a player reaches them");
    return result;
}

// Trace of "My Game v1.2!": "My" is kept, the space sets gap, "Game" is added after a "-", and so
// on, giving "My-Game-v1-2". The trailing "!" sets gap, but no "-" follows since nothing comes
// after it.
std::string SafeGameName(const std::string& name) {
    std::string safe;
    bool gap = false;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A character beyond ASCII is kept whole: its lead byte and continuation bytes.
        size_t length = 1;
        // A lead byte (0xc0 and up) takes every continuation byte (10xxxxxx) after it, so a
        // multibyte character is kept or dropped whole.
        if (c >= 0xc0) {
            while (i + length < name.size() &&
                   (static_cast<unsigned char>(name[i + length]) & 0xc0) == 0x80)
                ++length;
        }
        const bool keep = std::isalnum(c) || c == '-' || c == '_' || c >= 0xc0;
        if (!keep) {
            gap = true;
            i += length;
            continue;
        }
        // The "-" for a gap is counted only once something is kept, so leading separators never
        // produce one.
        const size_t needed = length + (gap && !safe.empty() ? 1 : 0);
        // Stops at the first character that doesn't fit whole: with 63 bytes kept, a 2-byte
        // character would make 65, and the name ends at 63.
        if (safe.size() + needed > MaxNameBytes) break;
        if (gap && !safe.empty()) safe += '-';
        gap = false;
        safe.append(name, i, length);
        i += length;
    }
    // "-" is a kept character, so the name itself can bring dashes to either end: "--x--" becomes
    // "x", and a name of only dashes becomes "game".
    const size_t first = safe.find_first_not_of('-');
    safe = first == std::string::npos ? ""
                                      : safe.substr(first, safe.find_last_not_of('-') - first + 1);
    return safe.empty() ? "game" : safe;
}

std::string FindExportPlayer(const std::string& toolPath) {
    // $VRW_PLAYER is returned without the IsProgram check; ExportLinux checks the result
    // afterwards.
    if (const char* named = std::getenv("VRW_PLAYER"); named && *named) return named;
    const fs::path folder = fs::path(toolPath).parent_path();
    // Candidates are tried in this order; the first executable one is returned absolute and
    // normalized.
    for (const fs::path& candidate : {folder / "engine", folder.parent_path() / "player" / "engine",
                                      folder.parent_path().parent_path() / "player" / "engine"})
        if (IsProgram(candidate)) return fs::absolute(candidate).lexically_normal().string();
    return "";
}

TExportResult ExportWebGame(const TExportRequest& request) {
    const fs::path out = fs::absolute(request.Out).lexically_normal();
    // An Out ending in "/" has an empty file name, so its parent, the folder itself, is checked.
    RequireEmptyOrMissing(out.filename().empty() ? out.parent_path() : out);
    // ExportWeb reports failure as a non-empty message, which becomes the thrown error.
    if (const std::string problem = ExportWeb(request.Package, out, WebPlayerDir());
        !problem.empty())
        throw EInvalidOperation(problem);
    TExportResult result;
    result.Written.push_back(out.string());
    return result;
}

TExportResult ExportLinux(const TExportRequest& request) {
    const fs::path out = fs::absolute(request.Out).lexically_normal();
    // "/a/Cave/" and "/a/Cave" both give the folder "/a/Cave" and the archive "/a/Cave.tar.gz".
    const fs::path folderPath = out.filename().empty() ? out.parent_path() : out;
    const fs::path archive = folderPath.string() + ".tar.gz";
    RequireEmptyOrMissing(folderPath);
    RequireEmptyOrMissing(archive);
    // Without a requested name the package's stem is used: "/games/cave run.vrw" gives "cave-run".
    const std::string name = SafeGameName(
        request.Name.empty() ? fs::path(request.Package).stem().string() : request.Name);
    const std::string player =
        request.Player.empty() ? FindExportPlayer(request.Tool) : request.Player;
    // Covers --player and $VRW_PLAYER too, which nothing has checked yet.
    if (player.empty() || !IsProgram(player))
        throw EInvalidOperation(player.empty() ? "no player program beside \"" + request.Tool +
                                                     "\"; name one with --player or VRW_PLAYER"
                                               : "the player \"" + player + "\" is not a program");
    // Both checks come before anything is written: a wrong run path, an ldd failure or a library
    // that is not installed throws with no folder made.
    RequireOriginRpath(player);
    const std::vector<TSharedLibrary> libraries = ProgramLibrariesToShip(player);

    // The parent must exist before mkdtemp can create the staging folder inside it.
    fs::create_directories(folderPath.parent_path());
    const fs::path staging = StagingFolder(folderPath);
    try {
        BuildFolder(staging, request, name, player, libraries);
        fs::permissions(staging, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        std::error_code ec;
        // RequireEmptyOrMissing allowed only an empty folder here, and removing it lets the rename
        // take its name.
        fs::remove(folderPath, ec); // only an empty folder goes
        fs::rename(staging, folderPath);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(staging, ec);
        throw;
    }
    // The archive is written only after the folder is in place; its top folder carries the
    // folder's own name.
    WriteTarGz(folderPath, folderPath.filename().string(), archive);
    TExportResult result;
    result.Written = {folderPath.string(), archive.string()};
    // Sonames come in the order ProgramLibrariesToShip returns them, sorted by soname.
    for (const TSharedLibrary& library : libraries) result.Libraries.push_back(library.Soname);
    return result;
}
