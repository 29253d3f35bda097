#pragma once
// Whole packages, written in one pass: every entry compressed and stored as a record, in the
// order given.
#include "tools/gen/Assets.h"

#include <string>
#include <vector>

// Documents first (the player looks for game.xml and scenes.xml from the start of the file,
// and lists the item documents in file order), then the interface and the assets.
std::vector<TEntry> DemoPackageEntries(const TFonts& fonts);
std::vector<TEntry> StarterPackageEntries(const TFonts& fonts);

// The package's bytes. Raises EInvalidOperation for a name the format cannot hold (empty or
// longer than 36 characters) or two entries with the same folder and name (letter case
// ignored), of which the player would only ever see the first.
std::vector<uint8_t> BuildPackage(const std::vector<TEntry>& entries);

// Writes the package beside the target and renames it into place.
void WritePackageFile(const std::string& path, const std::vector<TEntry>& entries);

// Writes the editor's templates as DIR/item.xml, DIR/color.xml and DIR/event.xml.
void WriteTemplates(const std::string& dir);
