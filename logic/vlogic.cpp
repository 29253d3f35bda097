// The event interpreter: running one event's actions, and loading the verb events of the item
// the player acts on.
#include "logic/vlogic.h"

#include "engine/vengine.h"
#include "log/Logger.h"
#include "logic/ItemDocuments.h"
#include "logic/constevents.h"
#include "package/DataFile.h"
#include "sound/oooal.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// What an action leaves the event it belongs to: the next action runs, the event stops (a
// failed check), or the whole chain of events stops (a goto that loops or goes too deep, or an
// event the package lacks).
enum class TOutcome { Next, EventStops, ChainStops };

// One action of a running event, for the log lines that say why an action was skipped.
struct TActionRun {
    const TXMLNode& Action;
    int Position; // 1-based, in document order
    std::string Code;
    // The events running now, outermost first; this action's event is the last.
    std::vector<int32_t>& Chain;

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
    if (number.empty()) {
        run.Note(std::string(outcome) + ": no item-events number (no inventory entry selected "
                                        "and no parameter)");
        return false;
    }
    const std::shared_ptr<const TXMLNode> item =
        WorldState.Package ? GameItemDocuments().Find(*WorldState.Package, ItemEntry(number))
                           : nullptr;
    if (!item) {
        run.Note(std::string(outcome) + ": item-events document \"items/" + ItemEntry(number) +
                 "\" is missing");
        return false;
    }
    const TXMLNode* node = item->FindChild(element);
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

// The code of a do text written as the editor writes codes (decimal digits, no sign, blanks
// or leading zeros, at most 255); -1 for any other text, which is no action at all ("031",
// " 31").
int ActionCodeOf(const std::string& text) {
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return -1;
    int code = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return -1;
        code = code * 10 + (ch - '0');
    }
    return code < ActionCount ? code : -1;
}

TOutcome RunAction(TActionRun& run);

// Runs the actions of event WorldState.EventNumber as one link of chain.
TOutcome RunEventDocument(std::vector<int32_t>& chain) {
    const int32_t number = WorldState.EventNumber;
    const std::string entry = IntToStr(number) + ".xml";
    TDocument doc;
    if (!ReadDocument("events", entry, "event", doc)) {
        MissingEvent(entry);
        return TOutcome::ChainStops;
    }
    const TXMLNode* actions = doc.Top->FindChild("actions");
    if (!actions) return TOutcome::Next;
    chain.push_back(number);
    TOutcome outcome = TOutcome::Next;
    int position = 0;
    for (const auto& action : actions->Children()) {
        TActionRun run{*action, ++position, {}, chain};
        outcome = RunAction(run);
        if (outcome != TOutcome::Next) break;
    }
    chain.pop_back();
    // A failed check ends this event only; whoever went to it goes on.
    return outcome == TOutcome::ChainStops ? TOutcome::ChainStops : TOutcome::Next;
}

// Runs event target inside chain, unless that would loop or go too deep.
TOutcome RunInChain(int32_t target, std::vector<int32_t>& chain) {
    const bool loops = std::find(chain.begin(), chain.end(), target) != chain.end();
    if (loops || chain.size() >= static_cast<size_t>(MaxEventChain)) {
        std::string links;
        for (int32_t n : chain) links += IntToStr(n) + " -> ";
        Log("event chain " + links + IntToStr(target) + " stops: " +
                (loops ? "event " + IntToStr(target) + " would run inside itself"
                       : "it would be more than " + IntToStr(MaxEventChain) + " events deep"),
            "RunEvent");
        return TOutcome::ChainStops;
    }
    const int32_t caller = WorldState.EventNumber;
    WorldState.EventNumber = target;
    const TOutcome outcome = RunEventDocument(chain);
    WorldState.EventNumber = caller;
    return outcome;
}

// 70: runs the parameter's event, then the rest of this one.
TOutcome GotoEvent(const TActionRun& run) {
    const TXMLNode* parameter = run.Parameter();
    int32_t target = 0;
    if (!parameter || !TryStrToInt(parameter->Value, target) || target <= 0) {
        run.Skip(parameter ? "\"" + parameter->Value + "\" is not an event number"
                           : "no event number (no parameter)");
        return TOutcome::Next;
    }
    return RunInChain(target, run.Chain);
}

// 44: the event goes on when the script returns true.
bool CheckScript(const TActionRun& run) {
    const TXMLNode* parameter = run.Parameter();
    if (!parameter) {
        run.Note("the check fails: no script (no parameter)");
        return false;
    }
    return RunScript(parameter->Value, run.Chain);
}

// 80: the script runs to its end; whatever becomes of it, the event goes on.
void ExecuteScript(const TActionRun& run) {
    if (const TXMLNode* parameter = run.Parameter())
        RunScript(parameter->Value, run.Chain);
    else
        run.Skip("no script (no parameter)");
}

// Whether an inventory entry (not blanked) holds item-events number.
bool InInventory(const std::string& number) {
    if (number.empty() || !WorldState.Inventory) return false;
    for (const auto& entry : WorldState.Inventory->Children())
        if (entry->ChildValue("Id") == number) return true;
    return false;
}

// Whether the world item of item-events document number is shown in its world: the world the
// player is in, a world the player has left, or a world not visited yet as the package holds
// it.
bool InWorld(const TActionRun& run, const std::string& number) {
    std::string world, worldId;
    if (!ItemDocumentValue(run, number, "world", world, "not in the world") ||
        !ItemDocumentValue(run, number, "world_id", worldId, "not in the world"))
        return false;
    const std::string entry = "world" + world + ".xml";
    const TXMLNode* items = nullptr;
    TDocument read;
    const auto& left = WorldState.SceneChange.LeftWorlds;
    if (entry == WorldState.CurrentWorldEntry) {
        items = WorldState.World;
    } else if (const auto found = left.find(LowerCase(entry)); found != left.end()) {
        items = found->second->FindChild("world");
    } else if (ReadDocument("worlds", entry, "world", read)) {
        items = read.Top;
    }
    if (!items) return false;
    for (const auto& item : items->Children())
        if (item->ChildValue("id") == worldId) return item->ChildValue("visible") != "false";
    return false;
}

// 40, 41 and 42: false (the event stops) when the parameter's item is not where the check
// asks.
bool CheckWhere(const TActionRun& run, int code) {
    const TXMLNode* parameter = run.Parameter();
    if (!parameter) {
        run.Note("the check fails: no item-events number (no parameter)");
        return false;
    }
    const std::string& number = parameter->Value;
    switch (code) {
    case ActionCode::IsInInventory:
        return InInventory(number);
    case ActionCode::IsInWorld:
        return InWorld(run, number);
    default:
        return InInventory(number) || InWorld(run, number);
    }
}

// 60 and 61: the mesh item's animation runs on or stands still.
void SetAnimation(const TActionRun& run, bool playing) {
    TXMLNode* item = TargetItem(run, IntToStr(WorldState.SubjectId));
    if (!item) return;
    if (item->ChildValue("type") != "Mesh3ds") {
        run.Skip("world item \"" + item->ChildValue("id") + "\" is not a mesh item");
        return;
    }
    item->SetChildValue("animation/playing", playing ? "true" : "false");
}

// 50: the scene changes once this event is over.
void GotoScene(const TActionRun& run) {
    const TXMLNode* parameter = run.Parameter();
    if (!parameter) {
        run.Skip("no scene id (no parameter)");
        return;
    }
    for (const auto& scene : WorldState.Scenes->Children()) {
        const TXMLNode* id = scene->FindChild("id");
        if (!id || id->Value != parameter->Value) continue;
        WorldState.SceneChange.PendingScene = parameter->Value;
        return;
    }
    run.Skip("no scene has the id \"" + parameter->Value + "\"");
}

// A positive number in the parameter; 0, logged, when there is none.
int32_t NumberParameter(const TActionRun& run, const char* what) {
    const TXMLNode* parameter = run.Parameter();
    int32_t number = 0;
    if (parameter && TryStrToInt(parameter->Value, number) && number > 0) return number;
    run.Skip(parameter ? "\"" + parameter->Value + "\" is not a " + what + " number"
                       : std::string("no ") + what + " number (no parameter)");
    return 0;
}

// 90: which dialog a later start opens for the current item; without a parameter the start's
// own dialog again.
void SetSubject(const TActionRun& run) {
    if (!run.Parameter()) {
        WorldState.Dialogs.Subjects.erase(WorldState.CurrentItemNumber);
        return;
    }
    if (const int32_t dialog = NumberParameter(run, "dialog"))
        WorldState.Dialogs.Subjects[WorldState.CurrentItemNumber] = dialog;
}

// 91 and 92: a topic of a dialog on or off, also while that dialog is open.
void SetTopic(const TActionRun& run, bool on) {
    const TXMLNode* parameter = run.Parameter();
    TTopicRef ref;
    if (!parameter || !ParseTopicRef(parameter->Value, ref)) {
        run.Skip(parameter ? "\"" + parameter->Value + "\" names no topic (dialog.topic)"
                           : "no topic (no parameter)");
        return;
    }
    SetTopicOn(WorldState.Dialogs, ref, on);
    if (WorldState.OpenDialog.Number == ref.Dialog) ++WorldState.OpenDialog.Changes;
}

// 99: the current item's dialog, or the parameter's.
void StartSubject(const TActionRun& run) {
    int32_t asked = 0;
    if (const TXMLNode* parameter = run.Parameter()) {
        if (!TryStrToInt(parameter->Value, asked) || asked < 0) asked = 0;
    }
    const int32_t dialog = SubjectFor(WorldState.Dialogs, WorldState.CurrentItemNumber, asked);
    if (dialog <= 0) {
        run.Skip("no dialog to start (no dialog number, and none set for the item)");
        return;
    }
    StartDialog(dialog);
}

// Runs one action.
TOutcome RunAction(TActionRun& run) {
    const TXMLNode* code = run.Action.FindChild("do");
    if (!code) {
        run.Skip("it has no \"do\" element");
        return TOutcome::Next;
    }
    run.Code = code->Value;
    const TXMLNode* parameter = run.Parameter();
    const int c = ActionCodeOf(run.Code);
    switch (c) {
    case ActionCode::DisplayText:
        WorldState.ResultText = parameter ? parameter->Value : "";
        break;
    case ActionCode::IsUsedWith:
        return CheckUsedWith(run) ? TOutcome::Next : TOutcome::EventStops;
    case ActionCode::IsAvailable:
    case ActionCode::IsInInventory:
    case ActionCode::IsInWorld:
        return CheckWhere(run, c) ? TOutcome::Next : TOutcome::EventStops;
    case ActionCode::DisplayDescription:
        WorldState.ResultText = WorldState.ItemDescription;
        break;
    case ActionCode::PlaceInInventory:
        PlaceInInventory(run);
        break;
    case ActionCode::RemoveFromInventory:
        RemoveFromInventory(run);
        break;
    case ActionCode::PlaySoundOnce:
        SetPlaying(run, "true", true);
        break;
    case ActionCode::PlaySound:
        SetPlaying(run, "true", false);
        break;
    case ActionCode::StopSound:
        SetPlaying(run, "false", false);
        break;
    case ActionCode::RemoveFromWorld:
        if (TXMLNode* item = TargetItem(run, IntToStr(WorldState.SubjectId)))
            SetFlag(*item, "visible", "visible", "false");
        break;
    case ActionCode::PlaceInWorld:
        if (TXMLNode* item = PlacedItem(run)) SetFlag(*item, "visible", "visible", "true");
        break;
    case ActionCode::GotoScene:
        GotoScene(run);
        break;
    case ActionCode::PlayAnimation:
    case ActionCode::StopAnimation:
        SetAnimation(run, c == ActionCode::PlayAnimation);
        break;
    case ActionCode::GotoEvent:
        return GotoEvent(run);
    case ActionCode::PlayMusic:
        if (parameter)
            PlayMusic(parameter->Value);
        else
            run.Skip("no music track (no parameter)");
        break;
    case ActionCode::StopMusic:
        WorldState.Music.Stop();
        break;
    case ActionCode::CheckScript:
        return CheckScript(run) ? TOutcome::Next : TOutcome::EventStops;
    case ActionCode::ExecuteScript:
        ExecuteScript(run);
        break;
    case ActionCode::SetSubject:
        SetSubject(run);
        break;
    case ActionCode::SubjectItemOn:
    case ActionCode::SubjectItemOff:
        SetTopic(run, c == ActionCode::SubjectItemOn);
        break;
    case ActionCode::StartSubject:
        StartSubject(run);
        break;
    default:
        // No action, or one the player passes over (the end).
        break;
    }
    return TOutcome::Next;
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
    return GameItemDocuments().NumberFor(*WorldState.Package, WorldState.CurrentWorldEntry,
                                         IntToStr(WorldState.SubjectId));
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

bool RunChainedEvent(int32_t number, std::vector<int32_t>& chain) {
    if (number <= 0 || !WorldState.Package ||
        !WorldState.Package->EntryExists("events", IntToStr(number) + ".xml"))
        return false;
    RunInChain(number, chain);
    return true;
}

void RunEvent() {
    if (WorldState.CurrentItemNumber <= 0 || WorldState.EventNumber <= 0) return;
    std::vector<int32_t> chain;
    RunEventDocument(chain);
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
    const std::shared_ptr<const TXMLNode> doc =
        WorldState.Package ? GameItemDocuments().Find(*WorldState.Package, entry) : nullptr;
    // Nothing of another item may run in this one's name: its verbs are cleared.
    if (!doc) {
        Log("item-events document \"items/" + entry + "\" is missing", "LoadItemEvents");
        ClearVerbEvents();
        return;
    }
    if (!InCurrentWorld(*doc)) {
        ClearVerbEvents();
        return;
    }
    const TXMLNode& item = *doc;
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
