#pragma once
// Unit SaveGame: a saved game as plain values, the document it is stored in, and the
// differences between a world as the package holds it and as the player left it.
//
// A save holds only what the player's actions changed: world objects are addressed by their
// world entry and their id, never by position, so that a save still fits a package the
// author has since changed. This unit knows documents, not the world state nor any window.
#include "common/Errors.h"
#include "logic/Dialogs.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TXMLNode;

// The format this version writes; a save of a later format is refused.
constexpr int32_t SaveFormatVersion = 1;
// The slot list's picture of the screen.
constexpr int32_t SavePictureWidth = 160;
constexpr int32_t SavePictureHeight = 120;

// A save that cannot be loaded: damaged, of a later format, of another game. The message is
// for the player.
class ESaveRefused : public EVrwError {
public:
    using EVrwError::EVrwError;
};

// One value of a world object that differs from the package: the path below the object
// ("visible", "sound/playing"; a repeated name carries its 1-based place, "frame[2]").
struct TValueChange {
    std::string Path;
    std::string Value;
    bool operator==(const TValueChange&) const = default;
};

struct TObjectChanges {
    std::string Id; // the object's id element
    std::vector<TValueChange> Values;
    bool operator==(const TObjectChanges&) const = default;
};

// The changes to one world document, named by its entry ("world1.xml").
struct TWorldChanges {
    std::string Entry;
    std::vector<TObjectChanges> Objects;
    bool operator==(const TWorldChanges&) const = default;
};

struct TSavedInventoryEntry {
    std::string Id; // item-events number; "" for an entry used up (it keeps its place)
    std::string Name;
    bool operator==(const TSavedInventoryEntry&) const = default;
};

// The dialog on screen when the game was saved (Number 0: none).
struct TSavedDialog {
    int32_t Number = 0;
    int32_t Item = 0;
    std::string Answer;
    int32_t AnswerPage = 0;
    int32_t TopicPage = 0;
    bool operator==(const TSavedDialog&) const = default;
};

// Top-down rows of RGB bytes; empty when there is no picture.
struct TSavePicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Rgb;
    bool operator==(const TSavePicture&) const = default;
};

struct TSaveGame {
    int32_t Format = SaveFormatVersion;
    std::string GameId;
    std::string Date; // UTC, "2026-12-13 17:02"
    int64_t PlaySeconds = 0;
    std::string SceneId;
    std::string SceneName;
    std::array<float, 3> Position{};
    std::array<float, 3> Rotation{}; // pitch, yaw, roll in degrees
    std::vector<TSavedInventoryEntry> Inventory;
    std::string SelectedInventoryId;
    int32_t InventoryPage = 0;
    std::string MessageText;
    std::string StatusText;
    // Every world the player has been in; the current one among them.
    std::vector<TWorldChanges> Worlds;
    TDialogState Dialogs;
    TSavedDialog OpenDialog;
    // Game variables by name, and the music track playing ("" for none).
    std::map<std::string, std::string> Variables;
    std::string Music;
    TSavePicture Picture;
    bool operator==(const TSaveGame&) const = default;
};

// Hard limits on what a save may hold, far above any game's needs, so that a hostile file
// cannot make the reader allocate without bound.
constexpr size_t MaxSaveBytes = 16u << 20;
constexpr size_t MaxSavedWorlds = 4096;
constexpr size_t MaxSavedObjects = 100000; // per world
constexpr size_t MaxSavedValues = 1024;    // per object
constexpr size_t MaxSavedInventory = 10000;
constexpr size_t MaxSavedVariables = 100000;

// The save's document text (UTF-8 with declaration, as every document the kit writes).
std::string SaveDocumentText(const TSaveGame& save);
// Reads a save's document. Raises ESaveRefused with a message for the player: "This save is
// damaged (...)." naming what is wrong, or "This save was made by a later version of
// Mossgate (save format N) and cannot be loaded here.".
TSaveGame ParseSave(std::string_view bytes);

// What events changed in a world: for each object of live (a world element) with an id, the
// values that differ from the package's object of that id or that the package's lacks. The
// texture handles the player assigns when it builds a scene are not the game's state and are
// left out.
std::vector<TObjectChanges> WorldDifferences(const TXMLNode& packageWorld, const TXMLNode& live);
// Applies changes to a world element freshly read from the package. A change whose object or
// repeated element no longer exists is left out, with a line in dropped saying so; entry
// names the world in those lines.
void ApplyWorldChanges(TXMLNode& world, const std::vector<TObjectChanges>& changes,
                       const std::string& entry, std::vector<std::string>& dropped);

// Base64 of bytes (standard alphabet, padded), and back; false for text that is not such.
std::string Base64Encode(const std::vector<uint8_t>& bytes);
bool Base64Decode(std::string_view text, std::vector<uint8_t>& bytes);
