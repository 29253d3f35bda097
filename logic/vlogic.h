#pragma once
// Unit vlogic: the event interpreter, the verb menu and the verb entries. An event runs all
// its actions within one call (place an item in the world or the inventory, remove it, show a
// text, check which item is being used, start or stop a sound); the verb menu's buttons and
// the collision pass are what call it.
#include <cstdint>

// Runs event WorldState.EventNumber in the context of CurrentItemNumber, SubjectId and
// SelectedInventoryId; leaves its text in ResultText (callers copy it to MessageText). An
// event whose document is missing beeps, says so and ends the game after the frame.
void RunEvent();
// Finds the item-events document of SubjectId's world item (or of UseWithNumber), loads its
// name, description and verb events, and shows the verb buttons it has events for.
void LoadItemEvents();
// The collide entry: runs the collide event of the world item SubjectId names.
void CollideWith();

// The verb menu: one button per verb ("Cancel", "Look", "Use", "Get", "Talk", "Use Inventory
// Item"), by TVerb index.
void BuildVerbMenu();
// Opens the verb menu with its top-left corner at window position (x, y).
void OpenVerbMenu(int32_t x, int32_t y);
void CloseVerbMenu();
// Every pick hides the five verb buttons; the item's events show them again.
void DisableVerbButtons();
// Runs a verb (VerbLook .. VerbInventory) on the picked item, as its button does.
void RunVerb(int verb);

// The verb menu's height in window units.
constexpr int32_t VerbMenuHeight = 90;
