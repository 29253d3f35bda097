#include "player/PlayerSaves.h"

#include "engine/vengine.h"
#include "interface/guiSaves.h"
#include "log/Logger.h"
#include "logic/GameSaves.h"
#include "logic/vlogic.h"

namespace {

std::optional<TSlot> StartSlot;

void Autosave() {
    try {
        SaveToSlot({TSlotKind::Auto, 0});
    } catch (const EVrwError& e) {
        // The game goes on; the player hears of it on the message line.
        Log(std::string("autosave failed: ") + e.what(), "SaveGame");
        WorldState.MessageText = std::string("The game could not be autosaved: ") + e.what();
    }
}

void Load(const TSlot& slot) {
    try {
        WorldState.MessageText = LoadFromSlot(slot);
    } catch (const ESaveRefused& e) {
        WorldState.MessageText = e.what();
    }
}

} // namespace

void SetLoadAtStart(std::optional<TSlot> slot) {
    StartSlot = slot;
}

void StartSaving() {
    WorldState.SceneStarted = Autosave;
    MarkProgressSaved();
    if (StartSlot) Load(*StartSlot);
}

bool SaveKeyDown(int32_t virtualKey) {
    if (virtualKey == VK_ESCAPE && SlotWindowOpen()) {
        CloseSlotWindow();
        return true;
    }
    // Nothing is saved or loaded half-way through a conversation or while the window is open.
    const bool busy = DialogOpen() || SlotWindowOpen();
    switch (virtualKey) {
    case VK_F5:
        if (busy) return true;
        try {
            WorldState.MessageText = SaveToSlot({TSlotKind::Quick, 0});
        } catch (const EVrwError& e) {
            Log(std::string("quicksave failed: ") + e.what(), "SaveGame");
            WorldState.MessageText = std::string("The game could not be saved: ") + e.what();
        }
        return true;
    case VK_F9:
        if (!busy) Load({TSlotKind::Quick, 0});
        return true;
    case VK_F2:
    case VK_F3:
        if (!busy)
            OpenSlotWindow(virtualKey == VK_F2 ? TSlotWindowMode::Save : TSlotWindowMode::Load);
        return true;
    default:
        return false;
    }
}
