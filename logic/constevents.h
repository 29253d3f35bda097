#pragma once
// The action codes of the events documents with their names, and the verb captions. The player
// and the editor hold the same tables and agree on actions only through the numeric code in
// each action's "do" element; this unit needs nothing else, so the editor links it as it is.
#include <array>
#include <string>

constexpr int ActionCount = 256;
constexpr int VerbCount = 7;

// Action codes the player carries out (the others are names for the editor only).
namespace ActionCode {
constexpr int TheEnd = 0;
constexpr int PlaceInWorld = 10;
constexpr int PlaceInInventory = 11;
constexpr int RemoveFromWorld = 20;
constexpr int RemoveFromInventory = 21;
constexpr int DisplayDescription = 30;
constexpr int DisplayText = 31;
constexpr int IsUsedWith = 43; // no name of its own: the editor offers it as "Is item used with"
constexpr int PlaySound = 65;
constexpr int StopSound = 66;
constexpr int PlaySoundOnce = 67;
} // namespace ActionCode

// Positions in VerbNames.
enum TVerb : int {
    VerbCancel = 0,
    VerbLook,
    VerbUse,
    VerbGet,
    VerbTalk,
    VerbInventory,
    VerbCollide,
};

// Name of each action code, "" for codes without one. Filled before main runs.
extern const std::array<std::string, ActionCount> ActionNames;
// The verb captions. The player writes the selected inventory entry's name into
// VerbNames[VerbInventory]; ResetVerbNames puts "Use Inventory Item" back.
extern std::array<std::string, VerbCount> VerbNames;
void ResetVerbNames();
