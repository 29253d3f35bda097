#pragma once
// The action codes of the events documents with their names, and the verb captions. The player
// and the editor hold the same tables and agree on actions only through the numeric code in
// each action's "do" element; this unit needs nothing else, so the editor links it as it is.
#include <array>
#include <string>

constexpr int ActionCount = 256;
constexpr int VerbCount = 7;

// The action codes that have a name or a meaning. The player carries out all of them except
// TheEnd and ExecuteScript, which it passes over.
namespace ActionCode {
constexpr int TheEnd = 0;
constexpr int PlaceInWorld = 10;
constexpr int PlaceInInventory = 11;
constexpr int RemoveFromWorld = 20;
constexpr int RemoveFromInventory = 21;
constexpr int DisplayDescription = 30;
constexpr int DisplayText = 31;
// Checks: when they fail, the rest of the event is skipped.
constexpr int IsAvailable = 40; // in the world or in the inventory
constexpr int IsInInventory = 41;
constexpr int IsInWorld = 42;
constexpr int IsUsedWith = 43; // no name of its own: the editor offers it as "Is item used with"
constexpr int CheckScript = 44; // runs a script; the event goes on when it returns true
constexpr int GotoScene = 50;
constexpr int PlayAnimation = 60;
constexpr int StopAnimation = 61;
constexpr int PlaySound = 65;
constexpr int StopSound = 66;
constexpr int PlaySoundOnce = 67;
constexpr int PlayMusic = 68;
constexpr int StopMusic = 69;
constexpr int GotoEvent = 70;
constexpr int ExecuteScript = 80;
// Dialogs ("subjects"): which dialog an item opens, topics on and off, a dialog started.
constexpr int SetSubject = 90;
constexpr int SubjectItemOn = 91;
constexpr int SubjectItemOff = 92;
constexpr int StartSubject = 99;
} // namespace ActionCode

// What an action's parameter names, for the editor's parameter editors and the checker.
enum class TActionParameter {
    None,   // no parameter, or one that is not read
    Item,   // an item-events number
    Text,   // a text shown as it is
    Scene,  // a scene id
    Event,  // an event number
    Dialog, // a dialog number
    Topic,  // "dialog.topic"
    Script, // a script entry name in the "scripts" folder
    Music,  // a track entry name in the "music" folder
};
TActionParameter ActionParameterOf(int code);
// Whether the player carries out actions of this code (0 to 255).
bool ActionCarriedOut(int code);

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
