#pragma once
// The in-game interface: skin, font, main menu, about box, inventory window and verb menu,
// drawn as a 2D overlay after the scene. Its texts live in the world state (StatusText,
// MessageText, FpsText, ObjectsDrawnText), its shown flags too (MainMenuShown, VerbMenuShown).

// Loads the skin and the font and builds the main menu, about box and inventory window.
void BuildInterface();
void BuildVerbMenu();
// Draws the overlay; called once per frame after the scene.
void DrawInterface();
// Left button press at the pointer (also every pointer move while the button is held), and
// its release.
void InterfacePress();
void InterfaceRelease();
// The main menu opens on a right-button press.
void OpenMainMenu();
void CloseMainMenu();
// Every pick hides the five verb buttons; the item's events show them again.
void DisableVerbButtons();
// Opens the verb menu with its top-left corner at (x, y) (bottom-up).
void OpenVerbMenu(int x, int y);
void CloseVerbMenu();

// The verb menu's height in pixels.
constexpr int VerbMenuHeight = 90;
