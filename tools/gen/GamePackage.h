#pragma once
// The entries of the demo game and the starter package, for BuildPackage and
// WritePackageFile (package/DataFile.h), and the editor's templates.
#include "tools/gen/Assets.h"

#include <string>
#include <vector>

// Documents first (the player looks for game.xml and scenes.xml from the start of the file,
// and lists the item documents in file order), then the interface and the assets.
std::vector<TEntry> DemoPackageEntries(const TFonts& fonts);
// gameId: the new game's id (game.xml's gameid); "" for none.
std::vector<TEntry> StarterPackageEntries(const TFonts& fonts, const std::string& gameId = {});

// Writes the editor's templates as DIR/item.xml, DIR/color.xml and DIR/event.xml.
void WriteTemplates(const std::string& dir);
