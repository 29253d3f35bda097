#include "player/PlayerSaves.h"

#include "engine/vengine.h"
#include "interface/gui.h"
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

void SaveKeyDown(int32_t virtualKey) {
    // Nothing is saved or loaded half-way through a conversation or while the game is paused.
    if (DialogOpen() || GamePaused()) return;
    if (virtualKey == VK_F9) {
        Load({TSlotKind::Quick, 0});
        return;
    }
    if (virtualKey != VK_F5) return;
    try {
        WorldState.MessageText = SaveToSlot({TSlotKind::Quick, 0});
    } catch (const EVrwError& e) {
        Log(std::string("quicksave failed: ") + e.what(), "SaveGame");
        WorldState.MessageText = std::string("The game could not be saved: ") + e.what();
    }
}
