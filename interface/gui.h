#pragma once
// Unit gui: the in-game interface. Textured windows (title bar, close box, client area) with
// push buttons, text lines and framed panels, all cut from one skin texture, drawn as a 2D
// overlay after the scene, plus the pointer and the four interface lines (status, message,
// frame rate, objects drawn). The windows are the main menu with its about box and inventory
// window, and the verb menu (built by vlogic); they live in WorldState.Gui.
#include "interface/Font.h"
#include "logic/SaveSlots.h"

#include <cstdint>
#include <string>
#include <vector>

struct TOGLWindow;
struct TOGLButton;

// What a button does when it is released; may be empty.
using TReleaseAction = void (*)(TOGLButton& button);

// Positions of widgets are relative to their window's top-left corner, y growing downwards.
struct TOGLButton {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    std::string Caption;
    bool Shown = false; // not shown: not drawn, but a press inside it still reaches it
    bool Pressed = false;
    bool Disabled = false;    // drawn grey; a press on it does nothing
    bool Highlighted = false; // drawn as pressed: the entry that is chosen
    int32_t Index = 0;        // position in the owner's button list
    int32_t Tag = 0;          // free for the builder
    TOGLWindow* Owner = nullptr;
    TReleaseAction OnRelease = nullptr;
};

struct TOGLText {
    int32_t X = 0, Y = 0;
    std::string Text;
    TOGLWindow* Owner = nullptr;
};

struct TOGLPanel {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Shown = true;
    TOGLWindow* Owner = nullptr;
};

// A window's (X, Y) is in interface units, y growing downwards: its top-left corner is drawn
// at overlay position (X, 574 - Y) of the 640 x 480 overlay, whose y grows upwards.
struct TOGLWindow {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Shown = false; // drawn and hit-tested only when shown
    float Depth = 0.0f;
    float Alpha = 0.9f;
    std::vector<TOGLButton> Buttons;
    std::vector<TOGLText> Texts;
    std::vector<TOGLPanel> Panels;
    // Drawn on top of the window and offered a press first.
    std::vector<TOGLWindow*> Children;
};

constexpr int InterfaceHeight = 600; // the hit tests' y is counted down from here
constexpr int TitleOffset = 26;      // ... less the title offset: window y = 574 - overlay y
constexpr int OverlayWidth = 640;
constexpr int OverlayHeight = 480;
constexpr int PointerSize = 32;
constexpr int InventorySlots = 10;

// Main menu buttons, by index.
enum TMainMenuButton : int {
    MainAbout = 0,
    MainQuit,
    MainInventory,
    MainSelectedItem, // the selected inventory entry's name, or "-"
    MainSetup,        // opens the settings
};

// A text as it is drawn: what is left of it after fitting, and its box in its window's units
// (x right, y down from the window's top-left corner).
struct TCaptionBox {
    std::string Text;
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    const TOGLButton* Button = nullptr; // the button it is the caption of, if any
};

// The Save and Load window's state (guiSaves): the slots listed, the one chosen, whether a
// load waits for the player to confirm it, the line below the slots, the pictures' textures.
enum class TSlotWindowMode;
struct TSlotWindowState {
    TSlotWindowMode Mode{};
    std::vector<TSlotEntry> Entries;
    int32_t Chosen = -1;
    bool Confirming = false;
    std::string Note;
    std::vector<uint32_t> Pictures; // one texture per entry, 0 for none
};

// The interface's windows and the state of its mouse handling. The windows refer to each
// other (children, buttons' owners, the pressed and dragged windows), so the record is only
// ever replaced by a fresh one, never moved once built.
struct TGuiState {
    TOGLWindow MainMenu;
    TOGLWindow AboutBox;        // child of the main menu
    TOGLWindow InventoryWindow; // child of the main menu
    TOGLWindow VerbMenu;
    // The open dialog (guiDialog), and the change of it the window was last built for.
    TOGLWindow DialogWindow;
    uint64_t DialogWindowChanges = 0;
    // The pause menu (Escape), the settings and the question before quitting (PauseMenu).
    TOGLWindow PauseMenu;
    TOGLWindow SettingsWindow;
    TOGLWindow QuitQuestion;
    // The Save and Load window, over every other window while it is open.
    TOGLWindow SlotWindow;
    TSlotWindowState Slots;

    // The pressed button: its window and its index there (nullptr: none).
    TOGLWindow* PressedWindow = nullptr;
    int32_t PressedButton = -1;
    int32_t LastPressedIndex = -1; // index of the last pressed button in its window
    bool Dragging = false;
    TOGLWindow* DraggedWindow = nullptr;
    int32_t DragOffsetX = 0, DragOffsetY = 0;

    uint32_t SkinTexture = 0;
    TBitmapFont Font;
    // With more named inventory entries than slots, the list is shown a page at a time.
    int32_t InventoryPage = 0;
    bool Built = false; // BuildInterface has run: there is a font to draw with
};

// The top-level windows, bottom first: drawn in this order, offered a press the other way.
std::vector<TOGLWindow*> TopWindows(TGuiState& gui);
// Whether a window that stops the game (pause menu, settings, quit question) is shown.
bool GamePaused();
// Moves window (by its position only) so that it lies wholly on the 640 x 480 overlay.
void KeepOnScreen(TOGLWindow& window);
// Every text and caption of window as it is drawn: each fitted with "..." to its room (a
// caption to its button, a title-bar text to the space left of the close box, any other text
// to the window) and placed as the font measures it.
std::vector<TCaptionBox> CaptionBoxes(const TOGLWindow& window);

// Window building.
void InitWindow(TOGLWindow& window, int32_t x, int32_t y, int32_t height, int32_t width);
// The new button is not shown until the builder says so.
TOGLButton& AddButton(TOGLWindow& window, int32_t x, int32_t y, const std::string& caption,
                      int32_t height, int32_t width);
TOGLText& AddText(TOGLWindow& window, int32_t x, int32_t y, const std::string& text);
TOGLPanel& AddPanel(TOGLWindow& window, int32_t x, int32_t y, int32_t height, int32_t width);
void AddChild(TOGLWindow& window, TOGLWindow& child);

// Loads the skin and the font and builds the main menu, about box and inventory window.
// Needs the open package, the game document and a current rendering context.
void BuildInterface();
// Builds the main menu with its about box and inventory window (no drawing resources).
void BuildMenus();
// Draws the overlay; called once per frame after the scene.
void DrawInterface();
// Draws one window with its children (nothing when it is not shown).
void DrawWindow(const TOGLWindow& window);
// Offers a press at the pointer to one window and its children; true when it took it.
bool WindowPress(TOGLWindow& window);
// Left button press at the pointer (also every pointer move while the button is held), and
// its release: the main menu first, then the verb menu.
void InterfacePress();
void InterfaceRelease();
// The main menu opens on a right-button press.
void OpenMainMenu();
void CloseMainMenu();
// Fills the inventory window's slots with the named inventory entries and shows it.
void OpenInventoryList();
