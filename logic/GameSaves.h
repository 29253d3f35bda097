#pragma once
// Unit GameSaves: saving the running game and loading a save into it. What is saved is taken
// from the world state and the package's own documents (logic/SaveGame); where it goes is
// logic/SaveSlots. A save that is refused leaves the running game as it was.
#include "logic/SaveGame.h"
#include "logic/SaveSlots.h"

#include <string>
#include <vector>

// The running game's id and its saves folder.
std::string RunningGameId();
std::string RunningSavesFolder();
std::string SlotPath(const TSlot& slot);

// The running game as a save: scene, camera, inventory, texts, the worlds' differences from
// the package, dialogs and play time. The picture is left empty.
TSaveGame CaptureGame();
// The scene as the player sees it, without the interface, at slot-list size. Needs the
// current rendering context; draws into the back buffer, which the next frame draws over.
TSavePicture DrawSavePicture();

// Puts save into the running game. Every world it names is read from the package and its
// changes applied before anything of the running game is let go, so that a refusal (the save's
// scene is not in this version of the game) leaves the game as it was: ESaveRefused. What of
// the save the package no longer has is dropped and logged; the lines meant for the player
// (an inventory entry whose item is gone) are returned and shown on the message line.
std::vector<std::string> RestoreGame(const TSaveGame& save);

// Saves the running game into slot (with a picture when withPicture) and logs it; returns
// the message for the player. Raises EVrwError when the file cannot be written.
std::string SaveToSlot(const TSlot& slot, bool withPicture = true);
// Loads slot into the running game and logs it; returns the message for the player. A save
// that is refused raises ESaveRefused, the game untouched.
std::string LoadFromSlot(const TSlot& slot);

// Whether the game has moved on since it started or was last saved or loaded: anything a
// save holds apart from the camera, the texts, the time and the picture.
bool UnsavedProgress();
// The game as it is now counts as saved (after a start, a save or a load).
void MarkProgressSaved();
// Play time in seconds: what the save loaded brought, plus the time since.
int64_t PlaySeconds();
