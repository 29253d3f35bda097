// The main menu with its about box and inventory window: building them and what their
// buttons do.
#include "interface/PauseMenu.h"
#include "interface/gui.h"

#include "assets/Textures.h"
#include "common/Stream.h"
#include "engine/vengine.h"
#include "engine/vengineDocs.h"
#include "log/Logger.h"
#include "logic/constevents.h"
#include "package/DataFile.h"
#include "xml/xml.h"

#include <vector>

namespace {

TGuiState& Gui() {
    return WorldState.Gui;
}

// Loads a TGA entry of folder "gui" into a texture. As with the items' textures, a missing
// or damaged image is no reason to stop the game: the interface is drawn untextured, and a
// missing entry is logged.
uint32_t LoadInterfaceTexture(const std::string& entry) {
    TMemoryStream image;
    if (WorldState.Package->ReadEntry("gui", entry, image) < 0) {
        Log("entry \"gui/" + entry + "\" is missing: the interface is drawn without it",
            "BuildInterface");
        return 0;
    }
    uint32_t id = 0;
    image.SetPosition(0);
    LoadTexture(".TGA", image, id);
    return id;
}

void ShowAboutBox(TOGLButton&) {
    Gui().AboutBox.Shown = true;
    KeepOnScreen(Gui().AboutBox);
}

void ShowSettings(TOGLButton&) {
    OpenSettings();
}

void HideAboutBox(TOGLButton&) {
    Gui().AboutBox.Shown = false;
}

void QuitGame(TOGLButton&) {
    WorldState.Quit = true;
}

void OpenInventory(TOGLButton&) {
    OpenInventoryList();
}

void SelectEntry(TOGLButton& slot) {
    TXMLNode& inventory = *WorldState.Inventory;
    if (slot.Tag < 0 || slot.Tag >= inventory.ChildCount()) return;
    const TXMLNode& entry = *inventory.ChildAt(slot.Tag);
    const std::string name = entry.ChildValue("Name");
    WorldState.SelectedInventoryId = entry.ChildValue("Id");
    Gui().MainMenu.Buttons[MainSelectedItem].Caption = name;
    VerbNames[VerbInventory] = name;
    Log("selected " + name + " (item-events " + WorldState.SelectedInventoryId + ")", "Inventory");
    Gui().InventoryWindow.Shown = false;
    Gui().MainMenu.Shown = false;
}

void FillInventorySlots();

void NextInventoryPage(TOGLButton&) {
    Gui().InventoryPage += 1;
    FillInventorySlots();
}

// Named entries fill the slots in inventory order; each slot's tag is its entry's position in
// the inventory. When there are more named entries than slots, the last slot turns the page
// (after the last page comes the first), so that no entry is out of reach.
void FillInventorySlots() {
    std::vector<int32_t> named;
    if (WorldState.Inventory) {
        const TXMLNode& inventory = *WorldState.Inventory;
        for (int j = 0; j < inventory.ChildCount(); ++j)
            if (!inventory.ChildAt(j)->ChildValue("Name").empty()) named.push_back(j);
    }
    std::vector<TOGLButton>& slots = Gui().InventoryWindow.Buttons;
    for (TOGLButton& slot : slots) {
        slot.Caption.clear();
        slot.OnRelease = nullptr;
        slot.Tag = 0;
        slot.Highlighted = false;
    }
    const int32_t count = static_cast<int32_t>(named.size());
    const int32_t perPage = count > InventorySlots ? InventorySlots - 1 : InventorySlots;
    const int32_t pages = (count + perPage - 1) / perPage;
    if (Gui().InventoryPage >= pages) Gui().InventoryPage = 0;
    const int32_t first = Gui().InventoryPage * perPage;
    for (int32_t i = 0; i < perPage && first + i < count; ++i) {
        TOGLButton& slot = slots[static_cast<size_t>(i)];
        slot.Tag = named[static_cast<size_t>(first + i)];
        const TXMLNode& entry = *WorldState.Inventory->ChildAt(slot.Tag);
        slot.Caption = entry.ChildValue("Name");
        slot.OnRelease = SelectEntry;
        slot.Highlighted = !WorldState.SelectedInventoryId.empty() &&
                           entry.ChildValue("Id") == WorldState.SelectedInventoryId;
    }
    if (pages > 1) {
        TOGLButton& more = slots[InventorySlots - 1];
        more.Caption = "More... (" + std::to_string(Gui().InventoryPage + 1) + "/" +
                       std::to_string(pages) + ")";
        more.OnRelease = NextInventoryPage;
        more.Tag = -1;
    }
}

void BuildMainMenu() {
    TOGLWindow& menu = Gui().MainMenu;
    InitWindow(menu, 300, 260, 250, 300);
    menu.Shown = false;
    menu.Alpha = 0.6f;
    const struct {
        int32_t X, Y;
        const char* Caption;
        TReleaseAction Action;
        int32_t Width;
    } buttons[] = {{185, 60, "About", ShowAboutBox, 75},
                   {185, 90, "Quit", QuitGame, 75},
                   {85, 120, "Inventory", OpenInventory, 75},
                   // Narrower than the others, so that it ends before "Inventory" begins.
                   {15, 120, "", OpenInventory, 68}};
    for (const auto& b : buttons) {
        TOGLButton& button = AddButton(menu, b.X, b.Y, b.Caption, 25, b.Width);
        button.Shown = true;
        button.OnRelease = b.Action;
    }
    TOGLButton& setup = AddButton(menu, 35, 80, "Setup Window", 25, 120);
    setup.Shown = true;
    setup.OnRelease = ShowSettings;
    AddPanel(menu, 30, 50, 60, 130);
    AddText(menu, 37, 55, "Mossgate");
    AddText(menu, 30, 225, "Made with the Mossgate kit");
}

void BuildAboutBox() {
    TOGLWindow& about = Gui().AboutBox;
    // At its old place it ran past the right edge of the screen.
    InitWindow(about, OverlayWidth - 200, 210, 220, 200);
    about.Shown = false;
    AddPanel(about, 20, 50, 110, 160);
    // Lines 18 units apart: the font is 16 high, and 15 made them touch.
    AddText(about, 28, 66, "This game is created with");
    AddText(about, 28, 84, "Mossgate");
    AddText(about, 28, 106, "For more info visit:");
    AddText(about, 28, 124, "the Mossgate repository");
    TOGLButton& ok = AddButton(about, 20, 165, "OK", 25, 75);
    ok.Shown = true;
    ok.OnRelease = HideAboutBox;
}

void BuildInventoryWindow() {
    TOGLWindow& inventory = Gui().InventoryWindow;
    InitWindow(inventory, 150, 150, 310, 200);
    inventory.Shown = false;
    AddText(inventory, 48, 8, "Inventory");
    for (int32_t i = 0; i < InventorySlots; ++i)
        AddButton(inventory, 8, 30 + 25 * i, "", 25, 175).Shown = true;
}

} // namespace

void BuildInterface() {
    TGuiState& gui = Gui();
    const TElementReader game(*WorldState.Game, "xml", "game.xml");
    gui.SkinTexture = LoadInterfaceTexture(game.Text("ui/skin"));
    gui.Font.Texture = LoadInterfaceTexture("font.tga");
    BuildFont();
    BuildMenus();
    gui.Built = true;
}

void BuildMenus() {
    TGuiState& gui = Gui();
    BuildMainMenu();
    BuildAboutBox();
    BuildInventoryWindow();
    AddChild(gui.MainMenu, gui.AboutBox);
    AddChild(gui.MainMenu, gui.InventoryWindow);
    BuildPauseMenus();
}

void OpenInventoryList() {
    Gui().InventoryPage = 0;
    FillInventorySlots();
    Gui().InventoryWindow.Shown = true;
    KeepOnScreen(Gui().InventoryWindow);
}
