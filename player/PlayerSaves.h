#pragma once
// The player's saving: F5 saves into the quicksave and F9 loads it, every scene an event starts
// is autosaved, and a save given on the command line is loaded as the game starts. A save that
// is refused is named on the message line and the game goes on. (The pause menu opens the Save
// and Load windows.)
#include "logic/SaveSlots.h"

#include <cstdint>
#include <optional>

// The slot `--load` named; loaded by StartSaving.
void SetLoadAtStart(std::optional<TSlot> slot);
// Once the game has started: the autosave installed, the start counted as saved, the slot
// asked for loaded.
void StartSaving();
// F5 or F9 went down: saves or loads the quicksave.
void SaveKeyDown(int32_t virtualKey);
