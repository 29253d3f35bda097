#pragma once
// Unit SaveSlots: where a player's saves live and how they are written and read. Each game has
// its own folder, $XDG_DATA_HOME/mossgate/saves/GAME/ (~/.local/share without it), with ten
// slots, a quicksave and an autosave, one file each, always replaced whole.
#include "logic/SaveGame.h"

#include <string>
#include <string_view>
#include <vector>

// A slot: 1 to 10, or the quicksave or the autosave.
enum class TSlotKind { Numbered, Quick, Auto };
struct TSlot {
    TSlotKind Kind = TSlotKind::Numbered;
    int32_t Number = 1; // Numbered: 1 .. SlotCount
    bool operator==(const TSlot&) const = default;
};
constexpr int32_t SlotCount = 10;

// "1" .. "10", "quick" or "quicksave", "auto" or "autosave"; false for anything else.
bool ParseSlot(std::string_view text, TSlot& slot);
// The slot's file in its folder: "slot1.xml", "quicksave.xml", "autosave.xml".
std::string SlotFileName(const TSlot& slot);
// How the player reads it: "slot 1", "quicksave", "autosave".
std::string SlotTitle(const TSlot& slot);
// Every slot in the order the Load window lists them: 1 .. 10, quicksave, autosave.
std::vector<TSlot> AllSlots();

// The game's stable id: game.xml's gameid when it has one, else the package file's name
// without folder and extension.
std::string GameIdFor(std::string_view gameIdElement, std::string_view packagePath);
// A folder name made from a game id that stays inside the saves folder whatever the id holds:
// letters, digits, "-", "_" and inner "." are kept, anything else becomes "_", and an id that
// had to change (or is too long) gets a hash of itself so that two ids never share a folder.
std::string GameFolderName(std::string_view gameId);
// The game's saves folder (not created).
std::string SavesFolder(std::string_view gameId);

// Writes the save's text to path atomically: a temporary file beside it, synced, renamed over
// it, the folder synced. A crash at any moment leaves the old save or the new one. The folder
// is created (private to the user) when missing.
void WriteSaveFile(const std::string& path, const std::string& text);
// Reads and checks a save for the game gameId. Raises ESaveRefused with the player's message
// when the file is missing ("There is no save in slot 1."), unreadable, damaged, of a later
// format or of another game.
TSaveGame ReadSaveFile(const std::string& path, std::string_view gameId, const std::string& title);

// One slot as the Save and Load windows list it.
struct TSlotEntry {
    TSlot Slot;
    bool Used = false;   // a file is there
    bool Usable = false; // and it loads
    std::string Problem; // why not, when Used and not Usable
    TSaveGame Save;      // when Usable
};
std::vector<TSlotEntry> ListSlots(const std::string& folder, std::string_view gameId);

// Play time as the slot list shows it: "0:07", "1:05:09".
std::string PlayTimeText(int64_t seconds);
