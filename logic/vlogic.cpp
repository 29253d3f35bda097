// The event interpreter: running one event's actions, and loading the verb events of the item
// the player acts on.
#include "logic/vlogic.h"

#include "engine/vengine.h"
#include "log/Logger.h"
#include "logic/constevents.h"
#include "package/DataFile.h"
#include "sound/oooal.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <memory>
#include <string>

namespace {

// A parsed package document: the tree and its top element.
struct TDocument {
    std::unique_ptr<TXMLNode> Root;
    const TXMLNode* Top = nullptr;
};

// Reads and parses folder/entry; false when the package has no such entry. Text that does not
// parse or lacks its top element is a damaged package, not a gap in the game's logic:
// EGameDataError naming the entry.
bool ReadDocument(const std::string& folder, const std::string& entry, const char* top,
                  TDocument& doc) {
    TMemoryStream text;
    if (!WorldState.Package || WorldState.Package->ReadEntry(folder, entry, text) < 0) return false;
    const std::string where = "Package entry \"" + folder + "/" + entry + "\": ";
    try {
        doc.Root = TXMLStringReader(text.AsString()).Parse();
    } catch (const EVrwError& e) {
        throw EGameDataError(where + e.what());
    }
    doc.Top = doc.Root->FindChild(top);
    if (!doc.Top) throw EGameDataError(where + "element \"" + top + "\" is missing.");
    return true;
}

std::string ItemEntry(const std::string& number) {
    return number + ".xml";
}

// Whether an item-events document belongs to the world the player is in.
bool InCurrentWorld(const TXMLNode& item) {
    const TXMLNode* world = item.FindChild("world");
    return world && "world" + world->Value + ".xml" == WorldState.CurrentWorldEntry;
}

// One action of a running event, for the log lines that say why an action was skipped.
struct TActionRun {
    const TXMLNode& Action;
    int Position; // 1-based, in document order
    std::string Code;

    const TXMLNode* Parameter() const { return Action.FindChild("parameter"); }
    void Note(const std::string& what) const {
        Log("event " + IntToStr(WorldState.EventNumber) + ", action " + IntToStr(Position) +
                (Code.empty() ? "" : " (do " + Code + ")") + ": " + what,
            "RunEvent");
    }
    void Skip(const std::string& why) const { Note("skipped: " + why); }
};

// Reads item-events document number and gives the text of its child element; false, with a
// log line, when the document or the element is missing.
bool ItemDocumentValue(const TActionRun& run, const std::string& number, const char* element,
                       std::string& value, const char* outcome) {
    TDocument doc;
    if (number.empty()) {
        run.Note(std::string(outcome) + ": no item-events number (no inventory entry selected "
                                        "and no parameter)");
        return false;
    }
    if (!ReadDocument("items", ItemEntry(number), "item", doc)) {
        run.Note(std::string(outcome) + ": item-events document \"items/" + ItemEntry(number) +
                 "\" is missing");
        return false;
    }
    const TXMLNode* node = doc.Top->FindChild(element);
    if (!node) {
        run.Note(std::string(outcome) + ": item-events document \"items/" + ItemEntry(number) +
                 "\" has no \"" + element + "\" element");
        return false;
    }
    value = node->Value;
    return true;
}

// The first world item whose id text is id, or nullptr.
TXMLNode* FindWorldItem(const std::string& id) {
    if (!WorldState.World) return nullptr;
    for (const auto& item : WorldState.World->Children()) {
        const TXMLNode* itemId = item->FindChild("id");
        if (itemId && itemId->Value == id) return item.get();
    }
    return nullptr;
}

// The world item whose id text is id; nullptr, logged, when there is none.
TXMLNode* ResolveWorldItem(const TActionRun& run, const std::string& id) {
    TXMLNode* item = FindWorldItem(id);
    if (!item) run.Skip("no world item has the id \"" + id + "\"");
    return item;
}

// The world item an action acts on: the subject, or with a parameter the world item of that
// item-events document. nullptr, logged, when there is none.
TXMLNode* TargetItem(const TActionRun& run, const std::string& defaultId) {
    std::string id = defaultId;
    const TXMLNode* parameter = run.Parameter();
    if (parameter && !ItemDocumentValue(run, parameter->Value, "world_id", id, "skipped"))
        return nullptr;
    return ResolveWorldItem(run, id);
}

// Replaces the flag's text, or appends it to the world item itself when it is missing.
void SetFlag(TXMLNode& item, const char* path, const char* name, const std::string& value) {
    if (TXMLNode* flag = item.FindPath(path))
        flag->Value = value;
    else
        item.AddNewChild(name, value);
}

// 43: the check passes when the world item the player acts on is the parameter's item.
bool CheckUsedWith(const TActionRun& run) {
    std::string target;
    if (const TXMLNode* parameter = run.Parameter()) {
        if (!ItemDocumentValue(run, parameter->Value, "world_id", target, "the check fails"))
            target.clear();
    }
    WorldState.ResultText = target;
    if (target == IntToStr(WorldState.SubjectId)) return true;
    WorldState.ResultText = "You cannot do that!";
    return false;
}

// 11: appends an entry for the current item, or for the parameter's item.
void PlaceInInventory(const TActionRun& run) {
    std::string id = IntToStr(WorldState.CurrentItemNumber);
    if (const TXMLNode* parameter = run.Parameter()) {
        std::string name;
        if (!ItemDocumentValue(run, parameter->Value, "id", id, "skipped") ||
            !ItemDocumentValue(run, parameter->Value, "name", name, "skipped"))
            return;
        WorldState.ItemName = name;
    }
    TXMLNode& entry = WorldState.Inventory->AddNewChild("item");
    entry.AddNewChild("Id", id);
    entry.AddNewChild("Name", WorldState.ItemName);
}

// 21: blanks the entry (it keeps its place, so later entries keep their positions).
void RemoveFromInventory(const TActionRun& run) {
    std::string id = WorldState.SelectedInventoryId;
    if (const TXMLNode* parameter = run.Parameter()) {
        id = parameter->Value;
    } else {
        WorldState.SelectedInventoryId.clear();
        std::vector<TOGLButton>& buttons = WorldState.Gui.MainMenu.Buttons;
        if (buttons.size() > MainSelectedItem) buttons[MainSelectedItem].Caption = "-";
    }
    if (id.empty()) return;
    for (const auto& entry : WorldState.Inventory->Children()) {
        TXMLNode* entryId = entry->FindChild("Id");
        if (!entryId || entryId->Value != id) continue;
        entryId->Value.clear();
        if (TXMLNode* name = entry->FindChild("Name")) name->Value.clear();
        break;
    }
    WorldState.SelectedInventoryId.clear();
}

// 65, 66 and 67: the world item's sound starts or stops with the next frame. Once (67) clears
// the sound object's loop flag, which its next start applies.
void SetPlaying(const TActionRun& run, const char* playing, bool once) {
    TXMLNode* item = TargetItem(run, IntToStr(WorldState.SubjectId));
    if (!item) return;
    SetFlag(*item, "sound/playing", "playing", playing);
    if (!once) return;
    const TXMLNode* name = item->FindPath("sound/name");
    if (!name || name->Value == "none.wav") return;
    if (TAlObject* sound = FindSound(WorldState.Sounds, name->Value)) sound->Looping = 0;
}

// 10: the world item of the selected inventory entry, or of the parameter's item.
TXMLNode* PlacedItem(const TActionRun& run) {
    std::string number = WorldState.SelectedInventoryId;
    if (const TXMLNode* parameter = run.Parameter()) number = parameter->Value;
    std::string id;
    if (!ItemDocumentValue(run, number, "world_id", id, "skipped")) return nullptr;
    return ResolveWorldItem(run, id);
}

// Runs one action; false when a failed check ends the event. The "do" text is compared as
// text, so "031" or " 31" is no action at all.
bool RunAction(TActionRun& run) {
    const TXMLNode* code = run.Action.FindChild("do");
    if (!code) {
        run.Skip("it has no \"do\" element");
        return true;
    }
    run.Code = code->Value;
    const std::string& c = run.Code;
    const TXMLNode* parameter = run.Parameter();
    if (c == "31") {
        WorldState.ResultText = parameter ? parameter->Value : "";
    } else if (c == "43") {
        return CheckUsedWith(run);
    } else if (c == "30") {
        WorldState.ResultText = WorldState.ItemDescription;
    } else if (c == "11") {
        PlaceInInventory(run);
    } else if (c == "21") {
        RemoveFromInventory(run);
    } else if (c == "67") {
        SetPlaying(run, "true", true);
    } else if (c == "65") {
        SetPlaying(run, "true", false);
    } else if (c == "66") {
        SetPlaying(run, "false", false);
    } else if (c == "20") {
        if (TXMLNode* item = TargetItem(run, IntToStr(WorldState.SubjectId)))
            SetFlag(*item, "visible", "visible", "false");
    } else if (c == "10") {
        if (TXMLNode* item = PlacedItem(run)) SetFlag(*item, "visible", "visible", "true");
    }
    return true;
}

// An event the game names but the package lacks: the game cannot go on, and the author needs
// to know which entry to add.
void MissingEvent(const std::string& entry) {
    const std::string text = "Event " + IntToStr(WorldState.EventNumber) +
                             " cannot run: the package has no entry \"events/" + entry + "\".";
    Log(text, "RunEvent");
    if (WorldState.Beep) WorldState.Beep();
    if (WorldState.MessageBox) WorldState.MessageBox(text, "Error");
    WorldState.Quit = true;
}

// An event number of an item-events document; 0, logged, when it is not a number.
int32_t VerbEvent(const TXMLNode& item, const std::string& entry, const char* verb) {
    const TXMLNode* node = item.FindPath(std::string("events/") + verb);
    if (!node) {
        Log("item-events document \"items/" + entry + "\" has no \"events/" + verb +
                "\" element: no " + verb + " event",
            "LoadItemEvents");
        return 0;
    }
    int32_t number = 0;
    if (TryStrToInt(node->Value, number)) return number;
    Log("item-events document \"items/" + entry + "\": \"events/" + verb + "\" holds \"" +
            node->Value + "\", which is not an event number: no " + verb + " event",
        "LoadItemEvents");
    return 0;
}

// The number of the item-events document of the subject's world item, 0 when there is none.
// Documents of other worlds are passed over: world ids are only unique within a world.
int32_t FindSubjectItem() {
    std::vector<std::string> entries;
    WorldState.Package->ListEntries("items", entries);
    const std::string subject = IntToStr(WorldState.SubjectId);
    for (const std::string& entry : entries) {
        TDocument doc;
        if (!ReadDocument("items", entry, "item", doc)) continue;
        const TXMLNode* worldId = doc.Top->FindChild("world_id");
        if (!worldId || worldId->Value != subject || !InCurrentWorld(*doc.Top)) continue;
        int32_t number = 0;
        if (entry.size() > 4 && TryStrToInt(entry.substr(0, entry.size() - 4), number))
            return number;
        Log("item-events document \"items/" + entry + "\" is not named by a number: passed over",
            "LoadItemEvents");
    }
    return 0;
}

void ClearVerbEvents() {
    WorldState.LookEvent = WorldState.UseEvent = WorldState.GetEvent = 0;
    WorldState.TalkEvent = WorldState.InventoryEvent = WorldState.CollideEvent = 0;
}

// The verb menu shows a button for each verb the item has an event for, and the inventory
// button, captioned with the selected entry's name, while an entry is selected.
void ShowVerbButtons() {
    std::vector<TOGLButton>& buttons = WorldState.Gui.VerbMenu.Buttons;
    if (buttons.size() <= VerbInventory) return;
    buttons[VerbInventory].Caption = VerbNames[VerbInventory];
    buttons[VerbLook].Shown = WorldState.LookEvent > 0;
    buttons[VerbUse].Shown = WorldState.UseEvent > 0;
    buttons[VerbGet].Shown = WorldState.GetEvent > 0;
    buttons[VerbTalk].Shown = WorldState.TalkEvent > 0;
    buttons[VerbInventory].Shown = !WorldState.SelectedInventoryId.empty();
}

} // namespace

void RunEvent() {
    if (WorldState.CurrentItemNumber <= 0 || WorldState.EventNumber <= 0) return;
    const std::string entry = IntToStr(WorldState.EventNumber) + ".xml";
    TDocument doc;
    if (!ReadDocument("events", entry, "event", doc)) {
        MissingEvent(entry);
        return;
    }
    const TXMLNode* actions = doc.Top->FindChild("actions");
    if (!actions) return;
    int position = 0;
    for (const auto& action : actions->Children()) {
        TActionRun run{*action, ++position, {}};
        if (!RunAction(run)) break;
    }
}

void LoadItemEvents() {
    WorldState.CurrentItemNumber = 0;
    WorldState.ItemDescription.clear();
    WorldState.ResultText.clear();
    WorldState.EventNumber = 0;
    WorldState.CurrentItemNumber =
        WorldState.UseWithNumber != 0 ? WorldState.UseWithNumber : FindSubjectItem();
    if (WorldState.CurrentItemNumber <= 0) return;

    const std::string entry = ItemEntry(IntToStr(WorldState.CurrentItemNumber));
    TDocument doc;
    // Nothing of another item may run in this one's name: its verbs are cleared.
    if (!ReadDocument("items", entry, "item", doc)) {
        Log("item-events document \"items/" + entry + "\" is missing", "LoadItemEvents");
        ClearVerbEvents();
        return;
    }
    if (!InCurrentWorld(*doc.Top)) {
        ClearVerbEvents();
        return;
    }
    const TXMLNode& item = *doc.Top;
    WorldState.ItemDescription = item.ChildValue("description");
    WorldState.ResultText = item.ChildValue("name");
    WorldState.ItemName = WorldState.ResultText;
    ClearVerbEvents();
    WorldState.LookEvent = VerbEvent(item, entry, "look");
    WorldState.UseEvent = VerbEvent(item, entry, "use");
    WorldState.GetEvent = VerbEvent(item, entry, "get");
    WorldState.TalkEvent = VerbEvent(item, entry, "talk");
    WorldState.InventoryEvent = VerbEvent(item, entry, "inventory");
    if (item.FindPath("events/collide"))
        WorldState.CollideEvent = VerbEvent(item, entry, "collide");
    ShowVerbButtons();
}
