/*
 * Chooses the player program and its argument list, and follows the player's log while it grows.
 * TLogTail keeps a byte offset into the file and the unfinished last line between calls, so each
 * ReadLines returns only the lines completed since the one before, and ReadRest hands over what is
 * left once the writer is done.
 */
#include "editor/PlayerRun.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsProgram(const fs::path& path) {
    std::error_code ec;
    // With the error_code form, a missing or unreadable path fails the test and does not throw.
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string FindPlayerProgram(const std::string& editorPath) {
    const fs::path folder = fs::path(editorPath).parent_path();
    for (const fs::path& candidate :
         {folder / "engine", folder.parent_path() / "player" / "engine"})
        if (IsProgram(candidate)) return candidate.lexically_normal().string();
    return "engine";
}

std::vector<std::string> PlayerArguments(const std::string& package, const std::string& sceneId) {
    std::vector<std::string> args;
    // With a scene the list is {"--scene", id, package}; without one it holds just the package.
    if (!sceneId.empty()) args = {"--scene", sceneId};
    // A package whose name starts with "-" would read as an option.
    args.push_back(!package.empty() && package[0] == '-' ? "./" + package : package);
    return args;
}

std::vector<std::string> TLogTail::ReadLines() {
    std::vector<std::string> lines;
    std::ifstream in(FPath, std::ios::binary);
    if (!in) return lines;
    in.seekg(0, std::ios::end);
    const int64_t size = static_cast<int64_t>(in.tellg());
    // A size below the offset means the file was cut or replaced, so reading starts over and the
    // held half line is dropped.
    if (size < FOffset) {
        FOffset = 0;
        FPartial.clear();
    }
    if (size == FOffset) return lines;
    in.seekg(FOffset);
    std::string chunk(static_cast<size_t>(size - FOffset), '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // gcount gives the bytes really read, and the offset moves by exactly that, so a short read is
    // picked up on the next call.
    chunk.resize(static_cast<size_t>(in.gcount()));
    FOffset += static_cast<int64_t>(chunk.size());
    FPartial += chunk;
    size_t start = 0;
    for (size_t end; (end = FPartial.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = FPartial.substr(start, end - start);
        // "a\r\nb" gives the line "a" and leaves "b" waiting in FPartial.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    FPartial.erase(0, start);
    return lines;
}

std::vector<std::string> TLogTail::ReadRest() {
    std::vector<std::string> lines = ReadLines();
    if (!FPartial.empty()) lines.push_back(std::move(FPartial));
    FPartial.clear();
    return lines;
}
