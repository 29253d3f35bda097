#pragma once
// The player's saving: F5 saves into the quicksave and F9 loads it, F2 and F3 open the Save and
// Load windows, every scene an event starts is autosaved, and a save given on the command line
// is loaded as the game starts. A save that is refused is named on the message line and the
// game goes on.
#include "logic/SaveSlots.h"

#include <cstdint>
#include <optional>

// The slot `--load` named; loaded by StartSaving.
void SetLoadAtStart(std::optional<TSlot> slot);
// Once the game has started: the autosave installed, the start counted as saved, the slot
// asked for loaded.
void StartSaving();
// A key went down: true when it was one of the saving keys (or Escape closing the Save and
// Load window), which then go no further.
bool SaveKeyDown(int32_t virtualKey);

// The virtual-key codes of the function keys used.
constexpr int32_t VK_F2 = 113, VK_F3 = 114, VK_F5 = 116, VK_F9 = 120;
