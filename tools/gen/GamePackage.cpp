/*
 * Assembles whole packages as ordered entry lists: the game's documents first, then the interface
 * entries and the game's assets. Also writes the editor's templates as loose files.
 */
#include "tools/gen/GamePackage.h"

#include "common/Stream.h"
#include "package/DataFile.h"
#include "tools/gen/DemoGame.h"
#include "tools/gen/GameDocuments.h"
#include "tools/gen/StarterGame.h"

#include <filesystem>

namespace {

void Append(std::vector<TEntry>& to, std::vector<TEntry> from) {
    for (TEntry& e : from) to.push_back(std::move(e));
}

} // namespace

std::vector<TEntry> DemoPackageEntries(const TFonts& fonts) {
    std::vector<TEntry> entries = GameEntries(DemoGame());
    Append(entries, InterfaceEntries(fonts));
    Append(entries, DemoAssetEntries(fonts));
    return entries;
}

std::vector<TEntry> StarterPackageEntries(const TFonts& fonts, const std::string& gameId) {
    TGame game = StarterGame();
    // The id is set before GameEntries, which writes gameid only when it is not empty.
    game.GameId = gameId;
    std::vector<TEntry> entries = GameEntries(game);
    Append(entries, InterfaceEntries(fonts));
    Append(entries, StarterAssetEntries());
    return entries;
}

void WriteTemplates(const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const TEntry& e : TemplateEntries())
        WriteFileBytes((std::filesystem::path(dir) / e.Name).string(), e.Data);
}
