/*
 * Runs the player program from the command line to shutdown. ParsePlayerCommand turns argv into an
 * action, and PlayerMain answers help, version and wrong commands at once. Otherwise it finds the
 * package, checks any --scene id against the package's scene list, and fills the shared WorldState
 * before the main loop. Player settings are read into WorldState before the window opens and
 * written back through the SettingsChanged hook. The start slot is handed to the save module,
 * whose StartSaving loads it. A standard exception from the loop ends in a log line, an error box
 * and exit code 1, after which FreeGame still runs.
 */
#include "player/PlayerStart.h"

#include "assets/Textures.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "player/PlayerSaves.h"
#include "player/Settings.h"
#include "player/win.h"
#include "sound/sound.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace fs = std::filesystem;

namespace {

void PrintUsage(const std::string& program) {
    // The program name is printed twice, then the package it would play, so a program named game
    // shows that it plays game.VRW.
    std::printf("Usage: %s [--scene ID] [--load SLOT] [PACKAGE]\n"
                "Plays a Mossgate game.\n\n"
                "Without PACKAGE the game is the file named after this program with the\n"
                "extension .VRW in the current directory (%s plays %s).\n\n"
                "  --scene ID   start in the scene with that id instead of the game's start\n"
                "  --load SLOT  start from a save: 1 to 10, quick or auto\n"
                "  --help       show this help and exit\n"
                "  --version    show the version and exit\n\n"
                "Keys: arrows (or W, A, S, D) walk and turn, Page Up and Page Down look up\n"
                "and down, Space levels the view, the left mouse button picks an item, the\n"
                "right one opens the menu, Escape pauses (and saves and loads), F5 saves and\n"
                "F9 loads the quicksave, F11 or Alt+Enter toggles full screen, F3 shows the\n"
                "frame rate.\n",
                program.c_str(), program.c_str(), PackageNameFor(program).c_str());
}

// The game, as far as the player entry sets it: fixed window and look.
void ConfigureWorldState(const std::string& packageFile) {
    // Runs before ApplySettings, which overwrites Fullscreen with the player's saved choice, so
    // the false here only stands until then.
    WorldState.PackageFileName = packageFile;
    WorldState.WindowTitle = "v-Engine TryOut";
    WorldState.WindowWidth = 640;
    WorldState.WindowHeight = 480;
    WorldState.Fullscreen = false;
    // The interface draws its own pointer.
    WorldState.CursorVisibleInWindow = false;
    // PlayerMain turns the interface on from this flag once the settings are applied.
    WorldState.InterfaceWanted = true;
}

// The player's settings file: read before the window opens, written whenever the player
// changes a setting. Neither a damaged file nor a failed write stops the game.
std::filesystem::path PlayerSettingsPath() {
    // getenv gives nullptr for an unset variable. With neither variable usable the path is empty;
    // LoadSettings then yields the defaults and SaveSettings refuses.
    return SettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// LoadSettings resets the settings before reading, so a failed load still leaves usable defaults
// (windowed, volume 100, no stats line), and only a log line records it.
void ApplySettings() {
    TPlayerSettings settings;
    std::string problem;
    const fs::path path = PlayerSettingsPath();
    if (!LoadSettings(path, settings, problem))
        Log("settings file " + path.string() + " ignored: " + problem, "Settings");
    WorldState.Fullscreen = settings.Fullscreen;
    WorldState.MasterVolume = settings.Volume;
    WorldState.ShowStats = settings.ShowStats;
    // The mixer takes a fraction: a volume of 75 percent becomes 0.75.
    SetMasterVolume(static_cast<float>(settings.Volume) / 100.0f);
}

// Installed as WorldState.SettingsChanged. It calls ApplyFullscreen, then writes all three values
// from WorldState; a failed write costs only a log line.
void KeepSettings() {
    ApplyFullscreen();
    std::string problem;
    const TPlayerSettings settings{WorldState.Fullscreen, WorldState.MasterVolume,
                                   WorldState.ShowStats};
    if (!SaveSettings(PlayerSettingsPath(), settings, problem))
        Log("settings not kept: " + problem, "Settings");
}

} // namespace

// filename drops the directory, and replace_extension swaps the last extension or adds one:
// /usr/bin/game.exe and game both give game.VRW.
std::string PackageNameFor(const std::string& executablePath) {
    fs::path name = fs::path(executablePath).filename();
    name.replace_extension(".VRW");
    return name.string();
}

// An exact name wins without a scan. Otherwise each directory entry is compared with SameText, and
// the smallest match in byte order is returned, so the choice does not depend on listing order: of
// GAME.VRW and game.vrw, GAME.VRW is chosen.
std::string FindPackage(const fs::path& directory, const std::string& name) {
    std::error_code ec;
    if (fs::is_regular_file(directory / name, ec)) return name;
    std::vector<std::string> matches;
    // Errors land in ec instead of being thrown, so an unreadable directory or a failed step ends
    // the scan with the matches found so far.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        // A separate error code, so a failed type check skips only that entry and leaves the loop
        // going.
        std::error_code typeError;
        if (SameText(candidate, name) && fs::is_regular_file(it->path(), typeError))
            matches.push_back(candidate);
    }
    if (matches.empty()) return "";
    return *std::min_element(matches.begin(), matches.end());
}

// Two passes: help and version win wherever they stand, even over an error the second pass would
// report, so --bogus --help prints the help.
TPlayerCommand ParsePlayerCommand(int argc, const char* const* argv) {
    TPlayerCommand command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            command.Action = TPlayerCommand::Help;
            return command;
        }
        if (arg == "--version") {
            command.Action = TPlayerCommand::Version;
            return command;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--load") {
            TSlot slot;
            // The slot is the next argument. A missing slot and one ParseSlot rejects get
            // different messages.
            if (i + 1 >= argc || !ParseSlot(argv[i + 1], slot)) {
                command.Action = TPlayerCommand::Wrong;
                command.Problem = i + 1 >= argc ? "--load needs a slot: 1 to 10, quick or auto"
                                                : std::string("no save slot ") + argv[i + 1] +
                                                      " (1 to 10, quick or auto)";
                return command;
            }
            command.Load = slot;
            // Skips the slot so it is not taken as the package.
            ++i;
            continue;
        }
        if (arg == "--scene") {
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
                command.Action = TPlayerCommand::Wrong;
                command.Problem = "--scene needs a scene id";
                return command;
            }
            // An empty id was refused above, since an empty Scene means the game's own start.
            command.Scene = argv[++i];
            continue;
        }
        // A lone "-" is no option and falls through to be taken as the package name.
        if (arg.size() > 1 && arg[0] == '-') {
            command.Action = TPlayerCommand::Wrong;
            command.Problem = "unknown option " + arg;
            return command;
        }
        // A second package is refused rather than replacing the first.
        if (!command.Package.empty()) {
            command.Action = TPlayerCommand::Wrong;
            command.Problem = "only one package can be played at a time";
            return command;
        }
        command.Package = arg;
    }
    return command;
}

// Opens the package only to read scenes.xml and resets WorldState.Package again, both after a
// normal read and in the catch, so PlayerMain starts with no package open. Any standard
// exception's text becomes the returned problem.
std::string StartSceneProblem(const std::string& package, const std::string& id) {
    try {
        // The store would create a missing file; the caller has found this one.
        WorldState.Package = std::make_unique<TDataFile>(package);
        TXMLNode* scenes = nullptr;
        const std::unique_ptr<TXMLNode> root = ReadDocument("xml", "scenes.xml", "scenes", scenes);
        WorldState.Package.reset();
        // The first scene child whose id value equals the wanted id ends the search with no
        // problem.
        for (int i = 0; i < scenes->ChildCount(); ++i)
            if (scenes->ChildAt(i)->ChildValue("id") == id) return "";
        return "the game has no scene with the id \"" + id + "\"";
    } catch (const std::exception& e) {
        WorldState.Package.reset();
        return e.what();
    }
}

int PlayerMain(int argc, char** argv) {
    ListenForRaise();
    // With an empty argv (argc 0), "engine" names the program in messages.
    const std::string program = fs::path(argc > 0 ? argv[0] : "engine").filename().string();
    const TPlayerCommand command = ParsePlayerCommand(argc, argv);
    switch (command.Action) {
    case TPlayerCommand::Help:
        PrintUsage(program);
        return 0;
    case TPlayerCommand::Version:
        std::printf("%s (Mossgate player) %s\n", program.c_str(), VRW_VERSION);
        return 0;
    case TPlayerCommand::Wrong:
        std::fprintf(stderr, "%s: %s (try %s --help)\n", program.c_str(), command.Problem.c_str(),
                     program.c_str());
        return 2;
    case TPlayerCommand::Play:
        break;
    }

    const std::string executable = ExecutablePath(argc > 0 ? argv[0] : nullptr);
    TLogSession logSession(executable);
    const std::string wanted =
        command.Package.empty() ? PackageNameFor(executable) : command.Package;
    std::string package;
    // Without a package argument the name is looked up in the current directory, allowing other
    // letter case. A given path must exist exactly as written.
    if (command.Package.empty()) {
        package = FindPackage(fs::current_path(), wanted);
    } else {
        std::error_code ec;
        if (fs::is_regular_file(wanted, ec)) package = wanted;
    }
    if (package.empty()) {
        Log("game package not found: " + wanted, "Initialization");
        // The beep, then one line saying what was looked for.
        std::fputs("\a", stderr);
        if (command.Package.empty()) {
            std::fprintf(stderr, "%s: cannot find the game package %s in the current directory\n",
                         program.c_str(), wanted.c_str());
        } else {
            std::fprintf(stderr, "%s: cannot find the game package %s\n", program.c_str(),
                         wanted.c_str());
        }
        return 1;
    }
    if (!command.Scene.empty()) {
        // Said before any window opens, so that a caller (the editor) reads it and the status.
        const std::string problem = StartSceneProblem(package, command.Scene);
        if (!problem.empty()) {
            Log(problem, "Initialization");
            std::fprintf(stderr, "%s: %s\n", program.c_str(), problem.c_str());
            return 1;
        }
        // Only an id checked against the scene list is passed on.
        SetStartScene(command.Scene);
    }
    // Order matters: ConfigureWorldState sets the fixed values, then ApplySettings overwrites full
    // screen, volume and stats from the player's file.
    ConfigureWorldState(package);
    SetLoadAtStart(command.Load);
    ApplySettings();
    WorldState.SettingsChanged = KeepSettings;
    WorldState.ColourBits = DesktopColourBits();
    // ConfigureWorldState set InterfaceWanted, so the interface starts on.
    if (WorldState.InterfaceWanted) WorldState.InterfaceOn = true;
    // Every text-to-number conversion goes through the kit's helpers, which always take "."
    // as the decimal separator; no locale is set. GL and GLU are linked, not loaded.

    SetTexturesMessageBox(ShowMessageBox);

    int exitCode = 0;
    try {
        exitCode = RunMainLoop();
        // A loop that returns normally still counts as a failure when the game window failed.
        if (GameWindowFailed()) exitCode = 1;
    } catch (const std::bad_alloc&) {
        // Name the entry that asked for too much, so the author knows where to look.
        Log(OutOfMemoryMessage(), "engine");
        ShowErrorBox(OutOfMemoryMessage());
        exitCode = 1;
    } catch (const std::exception& e) {
        Log(e.what(), "engine");
        // Closing the game while it waited is the player's wish, not a failure.
        if (!QuitWhileWaiting()) {
            ShowErrorBox(e.what());
            exitCode = 1;
        }
    }
    // Where the player ended up, for whoever reads the log after a session.
    if (const TFirstPersonCamera* camera = WorldState.Camera.get()) {
        Log("player at " + FloatToStr(camera->Position.X) + " " + FloatToStr(camera->Position.Y) +
                " " + FloatToStr(camera->Position.Z),
            "engine");
    }
    // Runs after a normal return and after either caught exception.
    FreeGame();
    return exitCode;
}
