#pragma once
// Shipping a game: the package made into something players run without the kit. `vrw export`
// and the editor's File > Export both call ExportGame; each target ("linux", "web") is one
// exporter function behind it.
#include "common/Errors.h"

#include <string>
#include <vector>

class TDataFile;

struct TExportRequest {
    std::string Package; // the game's package file
    std::string Out;     // the folder to make; it must not exist or be empty
    std::string Name;    // the player's file name; "" makes one from the package's file name
    std::string Player;  // the player program to ship; "" finds one (FindExportPlayer)
    std::string Tool;    // the running program's path, where the player is looked for
    bool Force = false;  // export even when the check finds errors
};

struct TExportResult {
    std::vector<std::string> Written;   // what was made: the folder, the archive
    std::vector<std::string> Libraries; // the shared libraries shipped, by soname
    std::vector<std::string> Warnings;  // for the author: errors exported anyway
};

// The game has errors that `vrw check` reports; Problems lists them, one line each.
class EExportRefused : public EVrwError {
public:
    EExportRefused(const std::string& message, std::vector<std::string> problems)
        : EVrwError(message), Problems(std::move(problems)) {}
    std::vector<std::string> Problems;
};

using TExporter = TExportResult (*)(const TExportRequest& request);

// The exporter of a target, nullptr when this build has none for it.
TExporter ExporterFor(const std::string& target);

// Checks the game and exports it with the target's exporter. Errors in the check refuse it
// (EExportRefused) unless request.Force, when they become warnings; a target without an
// exporter in this build, a missing package or an output folder that holds files refuse it
// with EInvalidOperation.
TExportResult ExportGame(const std::string& target, const TExportRequest& request);

// The check's errors as lines: a package whose entries cannot be listed, entries that cannot
// be read, references that lead nowhere. Warnings do not stop an export.
std::vector<std::string> ExportBlockers(TDataFile& package);

// A name for the player file made from a game's name: letters (any beyond ASCII too), digits,
// "-" and "_" kept; every run of anything else (spaces, dots, slashes, control characters)
// one "-"; no "-" at either end; at most 64 bytes, cut between characters; "game" when
// nothing is left. The player looks for NAME.VRW, so a dot would cut the name short.
std::string SafeGameName(const std::string& name);

// The player program to ship for a tool at toolPath: $VRW_PLAYER when set, else "engine"
// beside the tool, in ../player/ (the editor in the build tree) or ../../player/ (vrw in the
// build tree); "" when there is none.
std::string FindExportPlayer(const std::string& toolPath);

// The desktop target: OUT/NAME (the player), OUT/NAME.vrw, OUT/lib/ (the libraries a desktop
// may lack, found by the player through $ORIGIN/lib), OUT/NAME.desktop, OUT/NAME.png,
// OUT/README.txt, and OUT.tar.gz holding the same folder.
TExportResult ExportLinux(const TExportRequest& request);

// The browser target: OUT/index.html, the player compiled to WebAssembly (engine.js,
// engine.wasm, from WebPlayerDir()) and the package, for any static web server.
TExportResult ExportWebGame(const TExportRequest& request);
