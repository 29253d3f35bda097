// The verb menu and the verb entries: what happens when the player chooses a verb for the
// picked item, or runs into an item.
#include "logic/constevents.h"
#include "logic/vlogic.h"

#include "engine/vengine.h"
#include "log/Logger.h"
#include "xml/Strlib.h"

#include <array>

namespace {

TOGLWindow& VerbMenu() {
    return WorldState.Gui.VerbMenu;
}

void CancelVerb(TOGLButton&) {
    CloseVerbMenu();
}

void ChooseVerb(TOGLButton& button) {
    RunVerb(button.Index);
}

int32_t VerbEventNumber(int verb) {
    switch (verb) {
    case VerbLook:
        return WorldState.LookEvent;
    case VerbUse:
        return WorldState.UseEvent;
    case VerbGet:
        return WorldState.GetEvent;
    case VerbTalk:
        return WorldState.TalkEvent;
    case VerbInventory:
        return WorldState.InventoryEvent;
    default:
        return 0;
    }
}

// The verb buttons' state, which a collision must leave as the player's pick set it.
struct TVerbButtons {
    std::array<bool, VerbInventory + 1> Shown{};
    std::string InventoryCaption;
};

TVerbButtons SaveVerbButtons() {
    TVerbButtons saved;
    const std::vector<TOGLButton>& buttons = VerbMenu().Buttons;
    for (size_t i = 0; i < saved.Shown.size() && i < buttons.size(); ++i)
        saved.Shown[i] = buttons[i].Shown;
    if (buttons.size() > VerbInventory) saved.InventoryCaption = buttons[VerbInventory].Caption;
    return saved;
}

void RestoreVerbButtons(const TVerbButtons& saved) {
    std::vector<TOGLButton>& buttons = VerbMenu().Buttons;
    for (size_t i = 0; i < saved.Shown.size() && i < buttons.size(); ++i)
        buttons[i].Shown = saved.Shown[i];
    if (buttons.size() > VerbInventory) buttons[VerbInventory].Caption = saved.InventoryCaption;
}

} // namespace

void BuildVerbMenu() {
    TOGLWindow& menu = VerbMenu();
    InitWindow(menu, 300, 260, VerbMenuHeight, VerbMenuWidth);
    menu.Shown = false;
    // By verb: the four verbs in a row, the inventory entry and Cancel below them, each wide
    // enough for its caption.
    const struct {
        int32_t X, Y, Width;
    } place[] = {{176, 62, 56}, {8, 32, 52},   {64, 32, 52},
                 {120, 32, 52}, {176, 32, 56}, {8, 62, 164}};
    for (int verb = VerbCancel; verb <= VerbInventory; ++verb) {
        const auto& p = place[verb];
        TOGLButton& button =
            AddButton(menu, p.X, p.Y, VerbNames[static_cast<size_t>(verb)], 25, p.Width);
        button.Shown = true;
        button.OnRelease = verb == VerbCancel ? CancelVerb : ChooseVerb;
    }
    AddText(menu, 10, 6, "What do you want to do?");
}

void OpenVerbMenu(int32_t x, int32_t y) {
    VerbMenu().X = x;
    VerbMenu().Y = y;
    VerbMenu().Shown = true;
    // Opened near an edge, it moves in so that every button can be reached.
    KeepOnScreen(VerbMenu());
}

void CloseVerbMenu() {
    VerbMenu().Shown = false;
}

void DisableVerbButtons() {
    std::vector<TOGLButton>& buttons = VerbMenu().Buttons;
    for (size_t i = VerbLook; i <= VerbInventory && i < buttons.size(); ++i)
        buttons[i].Shown = false;
}

void RunVerb(int verb) {
    int32_t useWith = 0;
    if (verb == VerbInventory) {
        // The button is hidden while no entry is selected, but a press still reaches it: with
        // nothing to use there is nothing to do.
        const std::string& selected = WorldState.SelectedInventoryId;
        if (selected.empty()) return;
        if (!TryStrToInt(selected, useWith) || useWith <= 0) {
            Log("inventory entry \"" + selected + "\" names no item-events document", "RunVerb");
            return;
        }
    }
    WorldState.ResultText.clear();
    WorldState.ItemDescription.clear();
    WorldState.EventNumber = 0;
    CloseVerbMenu();
    WorldState.UseWithNumber = useWith;
    LoadItemEvents();
    WorldState.UseWithNumber = 0;
    WorldState.EventNumber = VerbEventNumber(verb);
    RunEvent();
    WorldState.MessageText = WorldState.ResultText;
    // What the player did and what came of it, for whoever follows a session in the log.
    const std::string what =
        verb == VerbInventory ? "Use " + WorldState.ItemName + " on " + WorldState.SubjectName
                              : VerbNames[static_cast<size_t>(verb)] + " " + WorldState.SubjectName;
    Log(what + ": " +
            (WorldState.EventNumber > 0 ? "event " + IntToStr(WorldState.EventNumber)
                                        : "no event") +
            ": " + WorldState.ResultText,
        "RunVerb");
}

void CollideWith() {
    // While the player talks, the world waits: a trigger the player stands in fires afterwards.
    if (DialogOpen()) return;
    const TVerbButtons saved = SaveVerbButtons();
    WorldState.ResultText.clear();
    WorldState.ItemDescription.clear();
    WorldState.EventNumber = 0;
    WorldState.UseWithNumber = 0;
    LoadItemEvents();
    // An item without an item-events document leaves the verb events of the last item
    // loaded; they are not this item's.
    WorldState.EventNumber = WorldState.CurrentItemNumber > 0 ? WorldState.CollideEvent : 0;
    RunEvent();
    if (WorldState.EventNumber > 0) WorldState.MessageText = WorldState.ResultText;
    RestoreVerbButtons(saved);
}
