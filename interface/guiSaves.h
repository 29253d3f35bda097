#pragma once
// The Save and Load window: the game's slots in the interface skin, each with its picture,
// scene name, play time and date. The player chooses a slot and presses "Save" or "Load";
// a load that would throw away progress made since the last save asks first. The window is
// laid out for the 640 x 480 overlay and lies wholly on it.
#include <cstdint>
#include <string>

namespace slotwindow {
constexpr int32_t X = 28, Y = 112, Width = 584, Height = 444;
constexpr int32_t Margin = 12;
constexpr int32_t GridTop = 32;
constexpr int32_t Columns = 4;
constexpr int32_t CellWidth = 140, CellHeight = 124;
constexpr int32_t PictureWidth = 112, PictureHeight = 84;
constexpr int32_t BottomRowTop = GridTop + 3 * CellHeight + 6;
constexpr int32_t ButtonHeight = 25, ButtonWidth = 110;
} // namespace slotwindow

enum class TSlotWindowMode { Save, Load };

// Opens the window listing the slots (Save: the ten numbered ones; Load: those and the
// quicksave and the autosave), none chosen.
void OpenSlotWindow(TSlotWindowMode mode);
void CloseSlotWindow();
bool SlotWindowOpen();
// Offers a press to the window (it lies over every other window); true when it took it.
bool SlotWindowPress();
// Draws the window and the slots' pictures; part of the overlay.
void DrawSlotWindow();
// What the window says below the slots (the chosen slot, a question, a refusal).
std::string SlotWindowNote();
