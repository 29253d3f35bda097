/*
 * Turns the running game into a TSaveGame and back, and writes and reads slot files through
 * SaveGame and SaveSlots. CaptureGame gathers the scene, camera, inventory, texts, variables,
 * music, dialog state and each world's differences from its package document, and DrawSavePicture
 * can add a shrunk screenshot. RestoreGame reads and patches every saved world before it lets go
 * of anything, then reloads the scene and puts the rest back in a fixed order. Unsaved progress is
 * found by comparing the save text of a capture, with its view, texts, time and picture blanked,
 * against the text kept in WorldState.Saving.SavedProgress at the last start, save or load.
 */
#include "logic/GameSaves.h"

#include "engine/vengine.h"
#include "engine/vengineAssets.h"
#include "interface/PauseMenu.h"
#include "interface/gui.h"
#include "log/Logger.h"
#include "logic/constevents.h"
#include "logic/vlogic.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include "render/GLSubset.h"
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

namespace {

// UTC to the minute, so saves made in different time zones sort alike; ProgressOf blanks it, so
// the clock never counts as progress.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
    return text;
}

// Needs a scene to be current: CurrentScene indexes the children of WorldState.Scenes.
const TXMLNode& CurrentSceneElement() {
    return *WorldState.Scenes->ChildAt(WorldState.CurrentScene);
}

// The package's own world document, or nullptr when the package lacks it.
std::unique_ptr<TXMLNode> PackageWorld(const std::string& entry, TXMLNode*& world) {
    // Cleared first so a caller testing world sees nullptr when the entry is missing, even if it
    // passed a stale pointer.
    world = nullptr;
    if (!WorldState.Package->EntryExists("worlds", entry)) return nullptr;
    return ReadDocument("worlds", entry, "world", world);
}

// Saves only what differs between the package's world and the live one, so a save stays small and
// follows later package changes to untouched objects.
void AddWorldChanges(TSaveGame& save, const std::string& entry, const TXMLNode& live) {
    TXMLNode* original = nullptr;
    const std::unique_ptr<TXMLNode> root = PackageWorld(entry, original);
    if (!original) {
        Log("world \"" + entry + "\" is not in the package; it is not saved", "SaveGame");
        return;
    }
    save.Worlds.push_back({entry, WorldDifferences(*original, live)});
}

// The save's state that counts as progress: not where the player looks, not the texts.
std::string ProgressOf(TSaveGame save) {
    // Takes the save by value, so blanking these fields leaves the caller's copy whole; what is
    // left is compared as document text.
    save.Date.clear();
    save.PlaySeconds = 0;
    save.Position = {};
    save.Rotation = {};
    save.MessageText.clear();
    save.StatusText.clear();
    save.InventoryPage = 0;
    save.Picture = {};
    return SaveDocumentText(save);
}

// Box filter from the back buffer's picture (bottom-up RGB rows) to the slot list's size.
TSavePicture Shrink(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
    // Each picture pixel averages a block of source pixels; with height 600 and a picture 150 rows
    // high, picture row 0 takes GL rows 596 to 599, the top of the screen.
    TSavePicture picture{SavePictureWidth, SavePictureHeight, {}};
    picture.Rgb.resize(static_cast<size_t>(SavePictureWidth) * SavePictureHeight * 3);
    for (int32_t y = 0; y < SavePictureHeight; ++y) {
        // Top-down in the picture, bottom-up in GL's rows.
        const int32_t y0 = (SavePictureHeight - 1 - y) * height / SavePictureHeight;
        // The max keeps every block at least one pixel, so a screen smaller than the picture
        // repeats pixels instead of averaging none.
        const int32_t y1 = std::max(y0 + 1, (SavePictureHeight - y) * height / SavePictureHeight);
        for (int32_t x = 0; x < SavePictureWidth; ++x) {
            const int32_t x0 = x * width / SavePictureWidth;
            const int32_t x1 = std::max(x0 + 1, (x + 1) * width / SavePictureWidth);
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t sy = y0; sy < y1; ++sy)
                for (int32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += pixels[(static_cast<size_t>(sy) * width + sx) * 3 + c];
            // Never zero, because each block is at least one pixel in both directions.
            const auto n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c)
                picture.Rgb[(static_cast<size_t>(y) * SavePictureWidth + x) * 3 + c] =
                    static_cast<uint8_t>(sum[c] / n);
        }
    }
    return picture;
}

// The inventory as the save has it, less the entries whose item document is gone; the names
// of those go into notes for the player.
void RestoreInventory(const TSaveGame& save, std::vector<std::string>& notes) {
    // Entries with an empty Id are kept without a package check; the others need their item
    // document to still exist.
    auto inventory = std::make_unique<TXMLNode>("Inventory");
    std::string selectedName;
    bool selectedKept = false;
    for (const TSavedInventoryEntry& entry : save.Inventory) {
        if (!entry.Id.empty() && !WorldState.Package->EntryExists("items", entry.Id + ".xml")) {
            Log("inventory entry " + entry.Name + " (item-events " + entry.Id +
                    ") dropped: the package has no \"items/" + entry.Id + ".xml\"",
                "LoadGame");
            notes.push_back(entry.Name + " is no longer in this version of the game and has "
                                         "left your inventory.");
            continue;
        }
        TXMLNode& item = inventory->AddNewChild("item");
        item.AddNewChild("Id", entry.Id);
        item.AddNewChild("Name", entry.Name);
        // The selection survives only if the entry carrying its id survived, so a selected item
        // that was dropped leaves nothing selected.
        if (!entry.Id.empty() && entry.Id == save.SelectedInventoryId) {
            selectedKept = true;
            selectedName = entry.Name;
        }
    }
    WorldState.Inventory = std::move(inventory);
    WorldState.SelectedInventoryId = selectedKept ? save.SelectedInventoryId : std::string();
    WorldState.Gui.InventoryPage = save.InventoryPage;
    std::vector<TOGLButton>& buttons = WorldState.Gui.MainMenu.Buttons;
    // The button is touched only when the main menu has that many buttons, so a menu not yet built
    // is left alone.
    if (buttons.size() > MainSelectedItem)
        buttons[MainSelectedItem].Caption = selectedKept ? selectedName : "-";
    if (selectedKept) VerbNames[VerbInventory] = selectedName;
}

void RestoreOpenDialog(const TSavedDialog& saved) {
    // Number 0 means no dialog was open at the save.
    if (saved.Number == 0) return;
    WorldState.CurrentItemNumber = saved.Item;
    StartDialog(saved.Number);
    TOpenDialog& open = WorldState.OpenDialog;
    if (open.Number != saved.Number) return; // the dialog is gone: StartDialog logged it
    open.Answer = saved.Answer;
    open.AnswerPage = saved.AnswerPage;
    open.TopicPage = saved.TopicPage;
    // Counting a change makes the dialog window rebuild with the restored answer and pages.
    ++open.Changes;
}

} // namespace

std::string RunningGameId() {
    // A game without a game element falls back to an empty id, which GameIdFor resolves together
    // with the package file name.
    const std::string id = WorldState.Game ? WorldState.Game->ChildValue("gameid") : "";
    return GameIdFor(id, WorldState.PackageFileName);
}

std::string RunningSavesFolder() {
    return SavesFolder(RunningGameId());
}

std::string SlotPath(const TSlot& slot) {
    return RunningSavesFolder() + "/" + SlotFileName(slot);
}

int64_t PlaySeconds() {
    // The steady clock ignores changes to the wall clock, so play time never jumps or runs
    // backwards.
    const auto since = std::chrono::steady_clock::now() - WorldState.Saving.Since;
    return WorldState.Saving.PlaySecondsBefore +
           std::chrono::duration_cast<std::chrono::seconds>(since).count();
}

TSaveGame CaptureGame() {
    TSaveGame save;
    save.GameId = RunningGameId();
    save.Date = UtcNow();
    save.PlaySeconds = PlaySeconds();
    const TXMLNode& scene = CurrentSceneElement();
    save.SceneId = scene.ChildValue("id");
    save.SceneName = scene.ChildValue("name");
    // Without a camera, position and rotation keep their defaults.
    if (const TFirstPersonCamera* camera = WorldState.Camera.get()) {
        save.Position = {camera->Position.X, camera->Position.Y, camera->Position.Z};
        save.Rotation = {camera->Rotation.Pitch, camera->Rotation.Yaw, camera->Rotation.Roll};
    }
    if (WorldState.Inventory) {
        for (const auto& entry : WorldState.Inventory->Children())
            save.Inventory.push_back({entry->ChildValue("Id"), entry->ChildValue("Name")});
    }
    save.SelectedInventoryId = WorldState.SelectedInventoryId;
    save.InventoryPage = WorldState.Gui.InventoryPage;
    save.MessageText = WorldState.MessageText;
    save.StatusText = WorldState.StatusText;
    // The current world first, then every world left earlier in the session whose document still
    // holds a world element.
    AddWorldChanges(save, WorldState.CurrentWorldEntry, *WorldState.World);
    for (const auto& [entry, root] : WorldState.SceneChange.LeftWorlds) {
        if (const TXMLNode* world = root ? root->FindChild("world") : nullptr)
            AddWorldChanges(save, entry, *world);
    }
    // Each variable's value in its key=value form ("#number" or "$text"), so that a load
    // reads it back through the same checks a script's set goes through.
    for (const std::string& line : SplitString(WorldState.Variables.ToKeyValue(), '\n')) {
        // Splits at the first "=", so a text value that itself holds "=" stays whole; lines
        // without one are skipped.
        const size_t eq = line.find('=');
        if (eq != std::string::npos) save.Variables[line.substr(0, eq)] = line.substr(eq + 1);
    }
    save.Music = WorldState.Music.Track();
    save.Dialogs = WorldState.Dialogs;
    const TOpenDialog& open = WorldState.OpenDialog;
    // Left at its default when no dialog is open, which RestoreOpenDialog reads as nothing to
    // reopen.
    if (open.Number != 0)
        save.OpenDialog = {open.Number, open.Item, open.Answer, open.AnswerPage, open.TopicPage};
    return save;
}

TSavePicture DrawSavePicture() {
    const int32_t width = WorldState.ScreenWidth, height = WorldState.ScreenHeight;
    // No camera or no screen size gives an empty picture, and the save is written without one.
    if (!WorldState.Camera || width <= 0 || height <= 0) return {};
    // Drawing the scene writes these; the frame that follows shows them as they were.
    const std::string status = WorldState.StatusText;
    const std::string drawn = WorldState.ObjectsDrawnText;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    WorldState.Camera->Apply();
    DrawScene();
    WorldState.StatusText = status;
    WorldState.ObjectsDrawnText = drawn;
    // Three bytes per pixel; alignment 1 keeps rows unpadded, so a width of 1366 gives rows of
    // 4098 bytes as Shrink indexes them, not 4100.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read from the back buffer, where the scene was just drawn, before any swap shows it.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return Shrink(pixels, width, height);
}

std::vector<std::string> RestoreGame(const TSaveGame& save) {
    // A save whose scene is gone is refused before any world is read or any state changes.
    bool sceneFound = false;
    for (const auto& scene : WorldState.Scenes->Children())
        sceneFound = sceneFound || scene->ChildValue("id") == save.SceneId;
    if (!sceneFound)
        throw ESaveRefused("This save is in the scene \"" + save.SceneName +
                           "\", which this version of the game no longer has.");

    // Every world first: a damaged package raises here, before the game is touched.
    std::map<std::string, std::unique_ptr<TXMLNode>> worlds;
    std::vector<std::string> dropped;
    for (const TWorldChanges& saved : save.Worlds) {
        TXMLNode* world = nullptr;
        std::unique_ptr<TXMLNode> root = PackageWorld(saved.Entry, world);
        if (!world) {
            dropped.push_back("worlds/" + saved.Entry +
                              " is no longer in the game; its changes are dropped");
            continue;
        }
        ApplyWorldChanges(*world, saved.Objects, saved.Entry, dropped);
        // Keyed by lower-case entry, the form the scene load looks its world up by among the left
        // worlds.
        worlds[LowerCase(saved.Entry)] = std::move(root);
    }
    for (const std::string& line : dropped) Log(line, "LoadGame");

    // The game as it was goes, as when the player leaves a scene.
    CloseDialog();
    CloseVerbMenu();
    CloseMainMenu();
    FreeSounds();
    WorldState.DialogSound.reset();
    if (WorldState.World) DeleteWorldTextures();
    WorldState.SceneChange.PendingScene.clear();
    WorldState.SceneChange.LeftWorlds = std::move(worlds);
    WorldState.World = nullptr;
    WorldState.WorldDocument.reset();
    // No scene is current until LoadScene picks the saved one.
    WorldState.CurrentScene = -1;
    // The scene picks its world out of the ones just read.
    LoadScene(save.SceneId);
    InitTexturesAndObjects();
    // A scene that defines no light gets a default one.
    if (!WorldState.LightDefined) WorldState.LightPosition = {100.0f, 100.0f, 100.0f, 0.0f};
    if (TFirstPersonCamera* camera = WorldState.Camera.get()) {
        camera->Position = {save.Position[0], save.Position[1], save.Position[2], 0.0f};
        camera->Rotation = {save.Rotation[0], save.Rotation[1], save.Rotation[2], 0.0f};
        camera->Apply();
    }
    WorldState.OnWalkable = false;
    // The pick warm-up is asked for only outside the editor's view mode.
    WorldState.PickWarmUpPending = !WorldState.EditorViewMode;
    WorldState.SubjectId = 0;
    WorldState.SubjectName.clear();
    WorldState.CurrentItemNumber = 0;

    std::vector<std::string> notes;
    RestoreInventory(save, notes);
    // The topic switches and item subjects go back before the open dialog is restarted.
    WorldState.Dialogs = save.Dialogs;
    RestoreOpenDialog(save.OpenDialog);
    std::string variables;
    // The values go back through FromKeyValue, which replaces all variables and counts the lines
    // Set refuses.
    for (const auto& [name, value] : save.Variables) variables += name + "=" + value + "\n";
    if (const size_t refused = WorldState.Variables.FromKeyValue(variables); refused > 0)
        Log(std::to_string(refused) + " game variables of the save are not well formed: dropped",
            "SaveGame");
    // An empty track means the game was silent when saved.
    if (save.Music.empty())
        WorldState.Music.Stop();
    else
        PlayMusic(save.Music);
    WorldState.MessageText = save.MessageText;
    WorldState.StatusText = save.StatusText;
    // Play time goes on from the saved total, measured from now.
    WorldState.Saving.PlaySecondsBefore = save.PlaySeconds;
    WorldState.Saving.Since = std::chrono::steady_clock::now();
    return notes;
}

std::string SaveToSlot(const TSlot& slot, bool withPicture) {
    // SavedProgress is set only after WriteSaveFile returns; if the write raises, the game still
    // counts as unsaved.
    TSaveGame save = CaptureGame();
    if (withPicture) save.Picture = DrawSavePicture();
    const std::string path = SlotPath(slot);
    WriteSaveFile(path, SaveDocumentText(save));
    WorldState.Saving.SavedProgress = ProgressOf(save);
    // The autosave is the game's, not the player's: quitting after it still asks.
    if (slot.Kind != TSlotKind::Auto) WorldState.LastSaveMillis = SteadyMillis();
    Log("saved " + SlotTitle(slot) + " (" + save.SceneName + ") to " + path, "SaveGame");
    return "Game saved (" + SlotTitle(slot) + ").";
}

std::string LoadFromSlot(const TSlot& slot) {
    const std::string path = SlotPath(slot);
    TSaveGame save;
    try {
        save = ReadSaveFile(path, RunningGameId(), SlotTitle(slot));
        const std::vector<std::string> notes = RestoreGame(save);
        // Taken from a fresh capture, not from the save, so that what the load dropped (gone
        // items, refused variables) does not count as unsaved progress.
        WorldState.Saving.SavedProgress = ProgressOf(CaptureGame());
        // Nothing is lost by quitting straight after a load.
        WorldState.LastSaveMillis = SteadyMillis();
        Log("loaded " + SlotTitle(slot) + " from " + path + ": scene " + save.SceneId + " at " +
                FloatToStr(save.Position[0]) + " " + FloatToStr(save.Position[1]) + " " +
                FloatToStr(save.Position[2]),
            "LoadGame");
        // The message line shows what it showed when the game was saved, unless the player
        // needs to hear of something the game has lost since.
        std::string message;
        // Notes are joined with single spaces into one message line.
        for (const std::string& note : notes) message += (message.empty() ? "" : " ") + note;
        if (!message.empty()) WorldState.MessageText = message;
        return message.empty() ? "Game loaded (" + SlotTitle(slot) + ")." : message;
    } catch (const ESaveRefused& e) {
        Log("load of " + SlotTitle(slot) + " from " + path + " refused: " + e.what(), "LoadGame");
        throw;
    }
}

bool UnsavedProgress() {
    // The same blanking as at the save, so only a change to what ProgressOf keeps counts.
    return ProgressOf(CaptureGame()) != WorldState.Saving.SavedProgress;
}

void MarkProgressSaved() {
    WorldState.Saving.SavedProgress = ProgressOf(CaptureGame());
}
