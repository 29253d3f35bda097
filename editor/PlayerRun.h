#pragma once
// What the editor's Play needs without widgets: which player program to start, with which
// arguments, and the player's log read as it grows.
#include <cstdint>
#include <string>
#include <vector>

// The player program for an editor at editorPath: "engine" beside it, else in the build
// tree's player folder beside the editor's folder, else "engine" on the search path (as the
// bare name). The first that exists as an executable file wins.
std::string FindPlayerProgram(const std::string& editorPath);

// The player's arguments: the package, and the scene to start in when one is being edited.
// A list, never a command line: no shell ever sees them.
std::vector<std::string> PlayerArguments(const std::string& package, const std::string& sceneId);

// Reads a log file's new whole lines as another process appends them. A file that shrank has
// been started anew and is read from its beginning.
class TLogTail {
public:
    explicit TLogTail(std::string path) : FPath(std::move(path)) {}
    const std::string& Path() const { return FPath; }
    // The lines completed since the last call, without their line ends.
    std::vector<std::string> ReadLines();
    // The rest, also a last line without an end (the writer has finished).
    std::vector<std::string> ReadRest();

private:
    std::string FPath;
    int64_t FOffset = 0;
    std::string FPartial;
};
