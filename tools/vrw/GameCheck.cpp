/*
 * Checks a package the way the player would run it and returns findings, each an error or warning
 * tied to an entry, element and target text. TGameChecker::Run calls its checks in a fixed order
 * because later ones read what earlier ones gathered. IndexEntries fills the name index that every
 * Has uses. Scenes, worlds, items and dialogs are read before the event actions that name them.
 * Those actions fill Runners, StartedDialogs, TurnedOn and RunScripts, which the reachability,
 * dialog-use and script checks then read. Asset findings are appended and errors are moved ahead
 * of warnings. Outside the class, CheckPackage adds the lists of hidden and unreadable records,
 * and FindingText and FindingJson render a finding.
 */
#include "tools/vrw/GameCheck.h"

#include "tools/vrw/AssetCheck.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "logic/Dialogs.h"
#include "logic/Scripts.h"
#include "logic/constevents.h"
#include "package/DataFile.h"
#include "sound/MusicStream.h"
#include "xml/Strlib.h"
#include "xml/Utf8.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace {

using namespace ActionCode;

// The form the player compares action codes in: decimal digits without sign, blanks or
// leading zeros.
bool IsDecimalCode(const std::string& text) {
    // At most three digits, so "255" and "999" pass here, while "", "1000", "+7", " 7" and "07"
    // fail; the caller rejects values above 255.
    if (text.empty() || text.size() > 3) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Only "0" itself may begin with a zero.
    return text == "0" || text[0] != '0';
}

std::string SkippedCodeProblem(int code) {
    // code must be a valid index into ActionNames; CheckAction only stores codes 0 to 255. An
    // empty name leaves out the quoted part.
    const std::string& name = ActionNames[static_cast<size_t>(code)];
    return "the player passes over this action" +
           (name.empty() ? std::string() : " (\"" + name + "\")") + " without effect";
}

std::string Indexed(const std::string& name, int index) {
    // Paths count from 1, so index 0 becomes "object[1]".
    return name + "[" + std::to_string(index + 1) + "]";
}

// The order fixes the slots of TItemDoc::Events, and InventoryVerb and CollideVerb index into it.
const char* const VerbElements[] = {"look", "use", "get", "talk", "inventory", "collide"};
constexpr int InventoryVerb = 4;
constexpr int CollideVerb = 5;

struct TItemDoc {
    std::string Entry; // "items/N.xml"
    int Number = 0;
    std::string World;   // the `world` text
    std::string WorldId; // the `world_id` text
    bool Valid = false;  // names an existing world and one of its items
    // Event numbers per verb; 0 for none or for a number that does not convert.
    int Events[6] = {};
};

struct TAction {
    std::string Path; // "event/actions/action[2]"
    // Code is empty when "do" is missing or invalid. Parameter is empty only when there is no
    // parameter element; an empty element gives "".
    std::optional<int> Code;
    std::optional<std::string> Parameter;
};

struct TEventDoc {
    std::string Entry;
    int Number = 0;
    std::vector<TAction> Actions;
};

struct TDialogDoc {
    std::string Entry;
    int Number = 0;
    TDialog Dialog;
};

struct TWorldItem {
    std::string Path; // "world/object[3]"
    std::string Id;
    bool Hidden = false;
};

struct TWorldDoc {
    std::string Entry;
    // Stays empty for world entries not named like "world12.xml".
    std::string Number; // N of "worldN.xml"
    std::vector<TWorldItem> Items;
};

class TGameChecker {
public:
    explicit TGameChecker(TDataFile& package) : Package(package) {}

    std::vector<TFinding> Run() {
        IndexEntries();
        CheckGameDocument();
        CheckScenes();
        CheckWorlds();
        CheckItems();
        CheckDialogs();
        CheckEvents();
        CheckReachability();
        CheckDialogUse();
        CheckScripts();
        CheckTracks();
        // The asset check runs on the same package with its default scene budget.
        for (TFinding& f : CheckAssetEntries(Package)) Findings.push_back(std::move(f));
        // The comparator only says an error comes before a warning, so stable_sort moves errors
        // first and keeps the order in which findings of each severity were found.
        std::stable_sort(
            Findings.begin(), Findings.end(), [](const TFinding& a, const TFinding& b) {
                return a.Severity == TSeverity::Error && b.Severity == TSeverity::Warning;
            });
        return std::move(Findings);
    }

private:
    TDataFile& Package;
    std::vector<TFinding> Findings;
    // Folded folder -> folded names, and the names of each folder in listing order.
    std::map<std::string, std::set<std::string>> Present;
    // Listed keeps the first spelling of each folded name, in listing order, so later checks visit
    // each name once.
    std::map<std::string, std::vector<std::string>> Listed;
    // Keeps parsed documents alive: Game and every node Document returns point into these trees.
    std::vector<std::unique_ptr<TXMLNode>> Trees;
    const TXMLNode* Game = nullptr;
    std::vector<std::string> SceneIds;
    std::vector<TWorldDoc> Worlds;
    std::vector<TItemDoc> Items;
    std::vector<TEventDoc> Events;
    std::vector<TDialogDoc> Dialogs;
    // Dialogs some action starts or sets, and topics some action turns on.
    std::set<int> StartedDialogs;
    std::set<TTopicRef> TurnedOn;
    // Event number -> who runs it: the entry and element naming it.
    std::map<int, std::vector<std::pair<std::string, std::string>>> Runners;
    // Event numbers that scenes run at start; they count as run by item 1.
    std::set<int> StartEvents;
    // Folded names of the scripts some action runs.
    std::set<std::string> RunScripts;

    void Add(TSeverity severity, const std::string& entry, const std::string& element,
             const std::string& target, const std::string& problem) {
        Findings.push_back({severity, entry, element, target, problem});
    }
    void Error(const std::string& entry, const std::string& element, const std::string& target,
               const std::string& problem) {
        Add(TSeverity::Error, entry, element, target, problem);
    }
    void Warning(const std::string& entry, const std::string& element, const std::string& target,
                 const std::string& problem) {
        Add(TSeverity::Warning, entry, element, target, problem);
    }

    void IndexEntries() {
        for (const TEntryInfo& e : Package.Entries()) {
            const std::string folder = FoldEntryName(e.Folder);
            // Only the first entry of a folded name is listed, matching the entry the player would
            // read.
            if (Present[folder].insert(FoldEntryName(e.Name)).second)
                Listed[folder].push_back(e.Name);
        }
    }
    bool Has(const std::string& folder, const std::string& name) const {
        auto it = Present.find(FoldEntryName(folder));
        return it != Present.end() && it->second.count(FoldEntryName(name)) > 0;
    }
    const std::vector<std::string>& Names(const std::string& folder) {
        // operator[] makes a folder with no entries yield an empty list.
        return Listed[FoldEntryName(folder)];
    }

    // The document element of an entry, or nullptr when the entry is missing, cannot be read
    // or parsed (reported by the record check), or its top element has another name.
    const TXMLNode* Document(const std::string& folder, const std::string& name, const char* top) {
        // A missing entry yields nullptr without a finding here; callers that need the entry
        // report it themselves.
        if (!Has(folder, name)) return nullptr;
        try {
            TMemoryStream content;
            Package.ReadEntry(folder, name, content);
            // Parse errors surface as EVrwError and return nullptr. The record check reports them.
            Trees.push_back(TXMLStringReader(content.AsString()).Parse());
        } catch (const EVrwError&) {
            return nullptr;
        }
        const TXMLNode* element = Trees.back()->FindChild(top);
        // Reported at the entry, with the expected top element as the element.
        if (!element) Error(folder + "/" + name, top, "", "the document has no such element");
        return element;
    }

    // A reference to an event: "0" is none; a number that does not convert or names no
    // events entry is an error. Returns the event number, 0 for none or an error.
    int EventReference(const std::string& entry, const std::string& element, const TXMLNode* node) {
        if (!node) return 0;
        int32_t number = 0;
        // Non-numbers are errors, while "0" and negative numbers mean no event and pass silently.
        if (!TryStrToInt(node->Value, number)) {
            Error(entry, element, node->Value, "is not an event number");
            return 0;
        }
        if (number <= 0) return 0;
        // The name is rebuilt from the number, so "007" looks up "events/7.xml".
        const std::string name = std::to_string(number) + ".xml";
        if (!Has("events", name)) {
            Error(entry, element, node->Value,
                  "no entry \"events/" + name + "\": the game ends with a beep when it runs");
            return 0;
        }
        // Each successful reference is recorded, even from dialogs and actions; this is how events
        // become reachable.
        Runners[number].push_back({entry, element});
        return number;
    }

    void CheckGameDocument() {
        const std::string entry = "xml/game.xml";
        if (!Has("xml", "game.xml")) {
            Error(entry, "", "", "the package has no game document");
            return;
        }
        // Game is kept even when null; CheckScenes checks it before reading startscene.
        const TXMLNode* game = Game = Document("xml", "game.xml", "game");
        if (!game) return;
        const TXMLNode* skin = game->FindPath("ui/skin");
        if (!skin)
            Error(entry, "game/ui/skin", "", "is missing: the interface has no skin");
        else if (!Has("gui", skin->Value))
            Error(entry, "game/ui/skin", skin->Value, "no entry \"gui/" + skin->Value + "\"");
        // Each missing font file is reported on its own.
        for (const char* font : {"font.tga", "font.fnt"})
            if (!Has("gui", font))
                Error("gui/" + std::string(font), "", "", "the interface font is missing");
        if (Has("gui", "font.fnt")) {
            TMemoryStream widths;
            try {
                Package.ReadEntry("gui", "font.fnt", widths);
                // A width table must be exactly 256 bytes. Read failures are left to the record
                // check.
                if (widths.Size() != 256)
                    Error("gui/font.fnt", "", "",
                          "holds " + std::to_string(widths.Size()) +
                              " bytes; a font's width table holds 256");
            } catch (const EVrwError&) {
            }
        }
    }

    void CheckScenes() {
        const std::string entry = "xml/scenes.xml";
        if (!Has("xml", "scenes.xml")) {
            Error(entry, "", "", "the package has no scene list");
            return;
        }
        const TXMLNode* scenes = Document("xml", "scenes.xml", "scenes");
        if (!scenes) return;
        for (int i = 0; i < scenes->ChildCount(); ++i) {
            const TXMLNode& scene = *scenes->ChildAt(i);
            const std::string path = "scenes/" + Indexed(scene.Name, i);
            const TXMLNode* id = scene.FindChild("id");
            if (!id)
                Error(entry, path + "/id", "", "is missing");
            else
                SceneIds.push_back(id->Value);
            const TXMLNode* world = scene.FindChild("world");
            if (!world)
                Error(entry, path + "/world", "", "is missing");
            else if (!Has("worlds", world->Value))
                Error(entry, path + "/world", world->Value,
                      "no entry \"worlds/" + world->Value + "\"");
            // An empty music element means the scene has no music.
            if (const TXMLNode* music = scene.FindChild("music"))
                if (!music->Value.empty() && !Has("music", music->Value))
                    Error(entry, path + "/music", music->Value,
                          "no entry \"music/" + music->Value + "\": the scene is silent");
            const TXMLNode* start = scene.FindChild("onstartevent");
            if (!start) {
                Error(entry, path + "/onstartevent", "", "is missing");
            } else if (int number = EventReference(entry, path + "/onstartevent", start)) {
                StartEvents.insert(number);
            }
        }
        // startscene is checked here rather than with the game document, because SceneIds is only
        // filled now.
        if (!Game) return;
        const TXMLNode* startScene = Game->FindChild("startscene");
        if (!startScene)
            Error("xml/game.xml", "game/startscene", "", "is missing: the game has no start");
        else if (std::find(SceneIds.begin(), SceneIds.end(), startScene->Value) == SceneIds.end())
            Error("xml/game.xml", "game/startscene", startScene->Value,
                  "no scene in \"xml/scenes.xml\" has this id");
    }

    void CheckWorlds() {
        for (const std::string& name : Names("worlds")) {
            const TXMLNode* world = Document("worlds", name, "world");
            if (!world) continue;
            TWorldDoc doc;
            doc.Entry = "worlds/" + name;
            // "world12.xml" gives substr(5, 12 - 9), which is "12".
            if (StartsText("world", name) && EndsText(".xml", name))
                doc.Number = name.substr(5, name.size() - 9);
            std::map<std::string, int> ids;
            for (int i = 0; i < world->ChildCount(); ++i) {
                const TXMLNode& item = *world->ChildAt(i);
                const std::string path = "world/" + Indexed(item.Name, i);
                TWorldItem entry;
                entry.Path = path;
                entry.Id = item.ChildValue("id");
                // Only the exact text "false" hides an item.
                entry.Hidden = item.ChildValue("visible") == "false";
                // The first index for each id is kept, so every duplicate names the first item
                // that has it.
                auto [previous, added] = ids.emplace(entry.Id, i);
                if (!added)
                    Error(doc.Entry, path + "/id", entry.Id,
                          "world/" +
                              Indexed(world->ChildAt(previous->second)->Name, previous->second) +
                              " has the same id; picks and events find only the first");
                CheckAssets(doc.Entry, path, item);
                doc.Items.push_back(entry);
            }
            Worlds.push_back(std::move(doc));
        }
    }

    void CheckAssets(const std::string& entry, const std::string& path, const TXMLNode& item) {
        const std::string type = item.ChildValue("type");
        auto require = [&](const char* element, const char* folder) {
            const TXMLNode* node = item.FindPath(element);
            if (node && !Has(folder, node->Value))
                Error(entry, path + "/" + element, node->Value,
                      "no entry \"" + std::string(folder) + "/" + node->Value + "\"");
        };
        // A model item needs its mesh entry. For other items, require does nothing when there is
        // no texture/bitmap element.
        if (type == "Mesh3ds")
            require("meshname", "3ds");
        else
            require("texture/bitmap", "textures");
        // "none.wav", also the default when sound/name is absent, means no sound and is not looked
        // up.
        if (item.ChildValue("sound/name", "none.wav") != "none.wav")
            require("sound/name", "soundfx");
    }

    const TWorldDoc* WorldNumbered(const std::string& number) const {
        for (const TWorldDoc& w : Worlds)
            if (SameEntryName("worlds/world" + number + ".xml", w.Entry)) return &w;
        return nullptr;
    }

    void CheckItems() {
        // The player looks an item up by its world_id among the documents of the world it is
        // in, so ids only clash within one world.
        std::map<std::pair<std::string, std::string>, std::string> firstByWorldId;
        for (const std::string& name : Names("items")) {
            const TXMLNode* item = Document("items", name, "item");
            if (!item) continue;
            TItemDoc doc;
            doc.Entry = "items/" + name;
            int32_t number = 0;
            // Names such as "a.xml", "0.xml" or "notes.txt" are reported, and the document is
            // skipped entirely.
            if (!EndsText(".xml", name) || !TryStrToInt(name.substr(0, name.size() - 4), number) ||
                number <= 0) {
                Error(doc.Entry, "", "", "the entry name is not an item number followed by .xml");
                continue;
            }
            doc.Number = number;
            doc.World = item->ChildValue("world");
            doc.WorldId = item->ChildValue("world_id");
            const TWorldDoc* world = WorldNumbered(doc.World);
            if (!item->FindChild("world"))
                Error(doc.Entry, "item/world", "", "is missing");
            else if (!world)
                Error(doc.Entry, "item/world", doc.World,
                      "no entry \"worlds/world" + doc.World + ".xml\"");
            if (!item->FindChild("world_id")) {
                Error(doc.Entry, "item/world_id", "", "is missing");
            } else if (world) {
                const bool found =
                    std::any_of(world->Items.begin(), world->Items.end(),
                                [&](const TWorldItem& w) { return w.Id == doc.WorldId; });
                if (!found)
                    Error(doc.Entry, "item/world_id", doc.WorldId,
                          "no item of \"" + world->Entry + "\" has this id");
                doc.Valid = found;
            }
            auto [first, added] =
                firstByWorldId.emplace(std::pair(doc.World, doc.WorldId), doc.Entry);
            // Documents with no world_id element still enter the map but are never reported as
            // duplicates.
            if (!added && item->FindChild("world_id"))
                Error(doc.Entry, "item/world_id", doc.WorldId,
                      "\"" + first->second +
                          "\" has the same world and world_id and comes first; this document is "
                          "never "
                          "used");
            // Every verb but collide must be present. A missing element gives a null node, which
            // EventReference turns into 0.
            for (int v = 0; v < 6; ++v) {
                const std::string element = std::string("events/") + VerbElements[v];
                const TXMLNode* node = item->FindPath(element);
                if (!node && v != CollideVerb)
                    Error(doc.Entry, "item/" + element, "", "is missing");
                doc.Events[v] = EventReference(doc.Entry, "item/" + element, node);
            }
            Items.push_back(doc);
        }
    }

    const TItemDoc* ItemNumbered(const std::string& text) const {
        for (const TItemDoc& doc : Items)
            if (SameEntryName("items/" + text + ".xml", doc.Entry)) return &doc;
        return nullptr;
    }

    void CheckDialogs() {
        for (const std::string& name : Names("dialogs")) {
            const TXMLNode* element = Document("dialogs", name, "dialog");
            if (!element) continue;
            TDialogDoc doc;
            doc.Entry = "dialogs/" + name;
            int32_t number = 0;
            // Same naming rule as items: a positive number followed by ".xml".
            if (!EndsText(".xml", name) || !TryStrToInt(name.substr(0, name.size() - 4), number) ||
                number <= 0) {
                Error(doc.Entry, "", "", "the entry name is not a dialog number followed by .xml");
                continue;
            }
            doc.Number = number;
            std::vector<std::string> problems;
            // ReadDialog collects its problems as text, and each becomes an error at the entry.
            doc.Dialog = ReadDialog(*element, problems);
            for (const std::string& problem : problems) Error(doc.Entry, "", "", problem);
            const TXMLNode* topics = element->FindChild("topics");
            for (size_t i = 0; i < doc.Dialog.Topics.size(); ++i) {
                const TDialogTopic& topic = doc.Dialog.Topics[i];
                const std::string path = "dialog/topics/topic[" + std::to_string(i + 1) + "]";
                if (!topic.Sound.empty() && !Has("soundfx", topic.Sound))
                    Error(doc.Entry, path + "/sound", topic.Sound,
                          "no entry \"soundfx/" + topic.Sound + "\": the answer is silent");
                const TXMLNode* topicNode =
                    topics ? topics->FindNthChild("topic", static_cast<int>(i)) : nullptr;
                // EventReference is called here only to report a bad reference and record the
                // runner; the result is discarded.
                if (topic.Event > 0 && topicNode)
                    EventReference(doc.Entry, path + "/event", topicNode->FindChild("event"));
            }
            Dialogs.push_back(std::move(doc));
        }
    }

    const TDialogDoc* DialogNumbered(int number) const {
        // Returns the first dialog with this number, or nullptr.
        for (const TDialogDoc& doc : Dialogs)
            if (doc.Number == number) return &doc;
        return nullptr;
    }

    // Dialogs no action starts, and topics that start off with no action to turn them on.
    void CheckDialogUse() {
        for (const TDialogDoc& doc : Dialogs) {
            // A dialog that is never started gets one warning, and its topics are not checked.
            if (!StartedDialogs.count(doc.Number)) {
                Warning(doc.Entry, "dialog", "", "no action starts this dialog");
                continue;
            }
            for (size_t i = 0; i < doc.Dialog.Topics.size(); ++i) {
                const TDialogTopic& topic = doc.Dialog.Topics[i];
                // A topic is fine if it is on at the start or some SubjectItemOn action names it.
                if (topic.OnAtStart || TurnedOn.count({doc.Number, topic.Id})) continue;
                Warning(doc.Entry, "dialog/topics/topic[" + std::to_string(i + 1) + "]", topic.Line,
                        "starts off and no action turns it on");
            }
        }
    }

    void CheckEvents() {
        for (const std::string& name : Names("events")) {
            const TXMLNode* event = Document("events", name, "event");
            if (!event) continue;
            TEventDoc doc;
            doc.Entry = "events/" + name;
            int32_t number = 0;
            // A name that is not a number followed by ".xml" leaves Number 0. Runners only has
            // positive keys, so such an event is always warned as unreachable.
            if (EndsText(".xml", name) && TryStrToInt(name.substr(0, name.size() - 4), number))
                doc.Number = number;
            const TXMLNode* actions = event->FindChild("actions");
            for (int i = 0; actions && i < actions->ChildCount(); ++i)
                doc.Actions.push_back(CheckAction(doc.Entry, *actions->ChildAt(i), i));
            Events.push_back(std::move(doc));
        }
    }

    TAction CheckAction(const std::string& entry, const TXMLNode& node, int index) {
        TAction action;
        const std::string path = action.Path = "event/actions/" + Indexed(node.Name, index);
        const TXMLNode* code = node.FindChild("do");
        // The parameter is recorded before the code is checked, so it is kept even when the code
        // is bad.
        if (const TXMLNode* parameter = node.FindChild("parameter"))
            action.Parameter = parameter->Value;
        if (!code) {
            Error(entry, path + "/do", "", "is missing: the action has no code");
            return action;
        }
        // IsDecimalCode runs first, so stoi only sees one to three digits and cannot throw; the
        // bound then rejects 256 to 999.
        if (!IsDecimalCode(code->Value) || std::stoi(code->Value) > 255) {
            Error(entry, path + "/do", code->Value,
                  "is not a decimal action code (0 to 255, no sign, blanks or leading zeros); "
                  "the player passes over it");
            return action;
        }
        action.Code = std::stoi(code->Value);
        CheckParameter(entry, path, node, action);
        return action;
    }

    // What the parameter names must exist: an item document, a scene, an event, a dialog or
    // a dialog's topic.
    void CheckParameter(const std::string& entry, const std::string& path, const TXMLNode& node,
                        const TAction& action) {
        const TActionParameter kind = ActionParameterOf(*action.Code);
        const std::string element = path + "/parameter";
        // Item and Dialog parameters may be absent. For an inventory placement, the reachability
        // check gives a missing item parameter its meaning.
        const bool required = kind == TActionParameter::Scene || kind == TActionParameter::Event ||
                              kind == TActionParameter::Topic || kind == TActionParameter::Script ||
                              kind == TActionParameter::Music;
        if (!action.Parameter) {
            if (required)
                Error(entry, element, "", "is missing: the player passes over the action");
            return;
        }
        const std::string& p = *action.Parameter;
        switch (kind) {
        case TActionParameter::Item:
            if (!ItemNumbered(p))
                Error(entry, element, p, "no item document \"items/" + p + ".xml\"");
            break;
        case TActionParameter::Scene:
            if (std::find(SceneIds.begin(), SceneIds.end(), p) == SceneIds.end())
                Error(entry, element, p, "no scene in \"xml/scenes.xml\" has this id");
            break;
        case TActionParameter::Event:
            // The node is passed again so that EventReference records this action as a runner of
            // the event.
            EventReference(entry, element, node.FindChild("parameter"));
            break;
        case TActionParameter::Dialog: {
            int32_t number = 0;
            // "0", negative numbers and non-numbers are all reported here.
            if (!TryStrToInt(p, number) || number <= 0) {
                Error(entry, element, p, "is not a dialog number");
            } else if (!DialogNumbered(number)) {
                Error(entry, element, p,
                      "no entry \"dialogs/" + std::to_string(number) + ".xml\": no dialog opens");
            } else {
                // Only dialogs that exist are recorded as started.
                StartedDialogs.insert(number);
            }
            break;
        }
        case TActionParameter::Script:
            if (!Has("scripts", p))
                Error(entry, element, p, "no entry \"scripts/" + p + "\"");
            else
                RunScripts.insert(FoldEntryName(p));
            break;
        case TActionParameter::Music:
            if (!Has("music", p)) Error(entry, element, p, "no entry \"music/" + p + "\"");
            break;
        case TActionParameter::Topic: {
            TTopicRef ref;
            const TDialogDoc* dialog = nullptr;
            if (!ParseTopicRef(p, ref))
                Error(entry, element, p, "names no topic: the form is dialog.topic (\"2.3\")");
            else if (!(dialog = DialogNumbered(ref.Dialog)))
                Error(entry, element, p,
                      "no entry \"dialogs/" + std::to_string(ref.Dialog) + ".xml\"");
            else if (!FindTopic(dialog->Dialog, ref.Topic))
                Error(entry, element, p,
                      "\"" + dialog->Entry + "\" has no topic " + std::to_string(ref.Topic));
            else if (*action.Code == SubjectItemOn)
                TurnedOn.insert(ref);
            break;
        }
        default:
            break;
        }
    }

    // Events some scene start, verb or collision runs, and the item documents that put an
    // item into the inventory or into the world.
    void CheckReachability() {
        // Numbers of the items that some reachable event can put into the inventory.
        std::set<int> inInventory;
        // Reachable means some scene start, verb, topic or action references the event's number.
        auto reachable = [&](const TEventDoc& e) { return Runners.count(e.Number) > 0; };
        for (const TEventDoc& event : Events) {
            if (!reachable(event)) {
                Warning(event.Entry, "event", "",
                        "no verb, collision or scene start runs this event");
                continue;
            }
            for (const TAction& action : event.Actions) {
                // Only inventory placements are considered; actions with an invalid code have no
                // Code.
                if (!action.Code || *action.Code != PlaceInInventory) continue;
                if (action.Parameter) {
                    if (const TItemDoc* doc = ItemNumbered(*action.Parameter))
                        inInventory.insert(doc->Number);
                    continue;
                }
                // Without a parameter the item whose verb runs the event goes in; a scene's
                // start event runs as item 1.
                if (StartEvents.count(event.Number)) inInventory.insert(1);
                // For example, if item 4's "use" verb runs event 9 and event 9 places without a
                // parameter, item 4 goes in. The inventory verb itself is excluded, since it can
                // only run once the item is already held.
                for (const TItemDoc& doc : Items)
                    for (int v = 0; v < 6; ++v)
                        if (v != InventoryVerb && doc.Events[v] == event.Number)
                            inInventory.insert(doc.Number);
            }
        }
        // Only items that name an inventory event are warned.
        for (const TItemDoc& doc : Items)
            if (doc.Events[InventoryVerb] > 0 && !inInventory.count(doc.Number))
                Warning(doc.Entry, "item/events/inventory",
                        std::to_string(doc.Events[InventoryVerb]),
                        "no reachable event puts this item into the inventory, so this verb "
                        "never runs");
        // Needs the finished inventory set, since parameterless world placements draw on it.
        CheckHiddenItems(inInventory);
        // Skipped action codes are reported only for events that can actually run.
        for (const TEventDoc& event : Events) {
            if (!reachable(event)) continue;
            for (const TAction& action : event.Actions)
                if (action.Code && !ActionCarriedOut(*action.Code))
                    Warning(event.Entry, action.Path + "/do", std::to_string(*action.Code),
                            SkippedCodeProblem(*action.Code));
        }
    }

    // Every script must compile, and some action should run it.
    void CheckScripts() {
        for (const std::string& name : Names("scripts")) {
            const std::string entry = "scripts/" + name;
            TMemoryStream source;
            try {
                // An unreadable script is skipped; the record check reports it.
                Package.ReadEntry("scripts", name, source);
            } catch (const EVrwError&) {
                continue;
            }
            // An empty message means the script compiles.
            const std::string message = TScriptRunner::CheckSyntax(name, source.AsString());
            if (!message.empty()) Error(entry, "", "", "does not compile: " + message);
            // Checked whether or not the script compiles.
            if (!RunScripts.count(FoldEntryName(name)))
                Warning(entry, "", "", "no action runs this script");
        }
    }

    // Every track must decode from its start to its end.
    void CheckTracks() {
        for (const std::string& name : Names("music")) {
            TMemoryStream file;
            try {
                Package.ReadEntry("music", name, file);
            } catch (const EVrwError&) {
                continue;
            }
            // An empty result means the track decoded to its end.
            const std::string problem = ::CheckMusic(std::move(file.Data()));
            if (!problem.empty()) Error("music/" + name, "", "", "cannot be played: " + problem);
        }
    }

    // Items that start hidden and that no action of a reachable event ever places in the
    // world.
    void CheckHiddenItems(const std::set<int>& inInventory) {
        // Kept as text, the way TWorldDoc::Number and TWorldItem::Id store them.
        std::set<std::pair<std::string, std::string>> placed; // (world number, world_id)
        for (const TEventDoc& event : Events) {
            if (!Runners.count(event.Number)) continue;
            for (const TAction& action : event.Actions) {
                if (!action.Code || *action.Code != PlaceInWorld) continue;
                if (action.Parameter) {
                    if (const TItemDoc* doc = ItemNumbered(*action.Parameter))
                        placed.insert({doc->World, doc->WorldId});
                    continue;
                }
                // Without a parameter the selected inventory entry is placed.
                for (const TItemDoc& doc : Items)
                    if (inInventory.count(doc.Number)) placed.insert({doc.World, doc.WorldId});
            }
        }
        for (const TWorldDoc& world : Worlds)
            for (const TWorldItem& item : world.Items)
                if (item.Hidden && !placed.count({world.Number, item.Id}))
                    Warning(world.Entry, item.Path, item.Id,
                            "starts hidden and no reachable event places it in the world");
    }
};

std::string JsonString(const std::string& text) {
    static const char* const Hex = "0123456789abcdef";
    auto escape = [&](std::string& out, uint32_t unit) {
        out += "\\u";
        // Writes four lowercase hex digits, most significant first.
        for (int shift = 12; shift >= 0; shift -= 4) out += Hex[unit >> shift & 15];
    };
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        uint32_t c = 0;
        // Text is UTF-8; a byte that is none is 8-bit text.
        if (!NextUtf8(text, i, c)) c = Windows1252Char(static_cast<uint8_t>(text[start]));
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x10000) {
            escape(out, 0xD800 + ((c - 0x10000) >> 10));
            escape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else if (c < 0x20 || c >= 0x7F) {
            escape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* SeverityName(TSeverity severity) {
    // Anything that is not an error is named a warning.
    return severity == TSeverity::Error ? "error" : "warning";
}

} // namespace

std::vector<TFinding> CheckGame(TDataFile& package) {
    return TGameChecker(package).Run();
}

bool IsDocumentFolder(const std::string& folder) {
    // Folders whose entries are XML documents; CheckPackage parses only these.
    for (const char* documents : {"xml", "worlds", "items", "events", "dialogs"})
        if (SameEntryName(folder, documents)) return true;
    return false;
}

int TPackageCheck::Errors() const {
    return static_cast<int>(std::count_if(Findings.begin(), Findings.end(), [](const TFinding& f) {
        return f.Severity == TSeverity::Error;
    }));
}

TPackageCheck CheckPackage(TDataFile& package) {
    TPackageCheck check;
    std::vector<TEntryInfo> entries;
    try {
        // If the listing fails, the result holds only ListProblem: Entries stays zero and no
        // findings are made.
        entries = package.Entries();
    } catch (const EVrwError& e) {
        check.ListProblem = e.what();
        return check;
    }
    check.Entries = entries.size();
    std::set<std::string> seen;
    for (const TEntryInfo& e : entries) {
        // The '\0' separator keeps pairs such as ("a", "bc") and ("ab", "c") apart.
        if (!seen.insert(FoldEntryName(e.Folder) + '\0' + FoldEntryName(e.Name)).second)
            check.Hidden.emplace_back(e.Folder, e.Name);
        try {
            TMemoryStream content;
            package.ReadRecord(e, content);
            // Parsing catches broken documents as unreadable; other folders only need their record
            // to read.
            if (IsDocumentFolder(e.Folder)) TXMLStringReader(content.AsString()).Parse();
        } catch (const EVrwError& error) {
            check.Unreadable.push_back({e.Folder, e.Name, error.what()});
        }
    }
    // The game check runs even when some entries were unreadable or hidden.
    check.Findings = CheckGame(package);
    return check;
}

std::string FindingText(const TFinding& f) {
    std::string line = std::string(SeverityName(f.Severity)) + ": ";
    // A finding with no entry is shown against the package.
    line += f.Entry.empty() ? "package" : f.Entry;
    if (!f.Element.empty()) line += ": " + f.Element;
    if (!f.Target.empty()) line += " \"" + f.Target + "\"";
    return line + ": " + f.Problem;
}

std::string FindingJson(const TFinding& f) {
    // Fields are always written in the same order, each through JsonString.
    return "{\"severity\":" + JsonString(SeverityName(f.Severity)) +
           ",\"entry\":" + JsonString(f.Entry) + ",\"element\":" + JsonString(f.Element) +
           ",\"target\":" + JsonString(f.Target) + ",\"problem\":" + JsonString(f.Problem) + "}";
}
