#pragma once
// The player's program entry: which package to play, the command line additions (a package
// path, --load, --help, --version), start-up, the main loop and shutdown.
#include "logic/SaveSlots.h"

#include <filesystem>
#include <optional>
#include <string>

// The package an executable plays: its file name without the directory, with its extension
// (if any) replaced by ".VRW".
std::string PackageNameFor(const std::string& executablePath);
// The file called name in directory: an exact match first, otherwise the first (in byte
// order) whose name matches without regard to letter case. "" when there is none.
std::string FindPackage(const std::filesystem::path& directory, const std::string& name);

struct TPlayerCommand {
    enum TAction { Play, Help, Version, Wrong } Action = Play;
    std::string Package; // Play: the package given, "" for the one named after the program
    std::optional<TSlot> Load; // Play: the save to start from (--load SLOT)
    std::string Scene;   // Play: the scene to start in (--scene ID), "" for the game's own
    std::string Problem; // Wrong: what is wrong with the command line
};
TPlayerCommand ParsePlayerCommand(int argc, const char* const* argv);

// The problem with starting the game in the scene with id: "" when the package's scene list
// holds that id, otherwise what is wrong (a package that cannot be read says why).
std::string StartSceneProblem(const std::string& package, const std::string& id);

// The whole program; main returns what this returns.
int PlayerMain(int argc, char** argv);
