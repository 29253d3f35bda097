#pragma once
// Unit vlogic: the event interpreter, the verb menu, the verb entries and the dialogs. An event
// runs all its actions within one call (place an item in the world or the inventory, remove
// it, show a text, check where an item is or which is being used, start or stop a sound or an
// animation, run another event, ask for another scene, start a dialog or change its topics);
// the verb menu's buttons, the collision pass, the scene start and the dialogs call it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Dialogs (vlogicDialogs.cpp). A dialog started by an event is shown by the interface's
// dialog window; while it is open the world waits (no walking, picking or collide events).
bool DialogOpen();
// Opens dialog number for the current item (CurrentItemNumber): its opening lines and the
// topics that are on. A missing document is logged and opens nothing.
void StartDialog(int32_t number);
// The player chose the topic at index of the open dialog: its answer is shown and its sound
// played, a once-only topic goes away, and its event runs for the item the dialog is open for.
void ChooseDialogTopic(size_t index);
void CloseDialog();
// Scripts (vlogicScripts.cpp). Runs the script entry of the "scripts" folder inside the event
// chain given (events it runs join that chain); true when it ran to its end and returned
// true. A missing script, or one that fails or exceeds its limits, is logged with its name
// (and line) and answers false.
bool RunScript(const std::string& entry, std::vector<int32_t>& chain);
// Runs event number as a link of chain, with the goto's guards; false when the package has
// no such event (nothing runs then).
bool RunChainedEvent(int32_t number, std::vector<int32_t>& chain);

// Event chains: a goto that would make a chain longer than this, or run an event already in
// it, stops the chain.
constexpr int MaxEventChain = 32;

// The verb menu's height in window units.
constexpr int32_t VerbMenuHeight = 118;
constexpr int32_t VerbMenuWidth = 240;
// The verb menu opens with its top this many units below 480 + the pointer's y: 4 units above
// the pointer.
constexpr int32_t VerbMenuOffset = 90;
