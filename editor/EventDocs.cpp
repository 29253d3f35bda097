/*
 * Numbers, creates and edits events documents without widgets. A new document takes the next
 * number after the largest among the folder's entry names. It is filled from a template's event
 * element and written through WriteDocument. Row n of ActionRows and the row index taken by the
 * other action helpers both name child n of the event's actions element. SaveCurrentEvent writes
 * EditorState.Event back and selects it again.
 */
#include "editor/EventDocs.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "editor/EditorDocs.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "logic/constevents.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"

#include <cstdint>
#include <limits>

namespace {

constexpr const char* XmlSuffix = ".xml";
constexpr size_t XmlSuffixSize = 4;

// The number of an entry named by decimal digits and ".xml".
int EntryEventNumber(const std::string& entry, const std::string& folder) {
    const auto fail = [&] {
        throw EConvertError("The " + folder + " entry \"" + entry +
                            "\" is not named by a number and \".xml\".");
    };
    if (entry.size() <= XmlSuffixSize || !EndsText(XmlSuffix, entry)) fail();
    int64_t value = 0;
    for (size_t i = 0; i + XmlSuffixSize < entry.size(); ++i) {
        const char c = entry[i];
        if (c < '0' || c > '9') fail();
        value = value * 10 + (c - '0');
        // Checked after every digit, so value stays far inside int64 before the next multiply;
        // "2147483648.xml" fails on its last digit.
        if (value > std::numeric_limits<int32_t>::max()) fail();
    }
    return static_cast<int>(value);
}

TXMLNode* Actions(TXMLNode& event) {
    return event.FindChild("actions");
}

// Null for a missing actions element or a row outside 0 to count minus 1; the callers treat null
// as "no such row".
TXMLNode* ActionAt(TXMLNode& event, int row) {
    TXMLNode* actions = Actions(event);
    if (!actions || row < 0 || row >= actions->ChildCount()) return nullptr;
    return actions->ChildAt(row);
}

// The event pointer refers to a node owned by the returned root, so it is valid only while that
// root lives. Read errors are rethrown as EInvalidOperation naming the path.
std::unique_ptr<TXMLNode> ReadTemplate(const std::string& path, TXMLNode*& event) {
    std::unique_ptr<TXMLNode> root;
    try {
        root = TXMLStringReader(TMemoryStream(ReadFileBytes(path)).AsString()).Parse();
    } catch (const EVrwError& e) {
        throw EInvalidOperation("The template \"" + path + "\" cannot be read: " + e.what());
    }
    event = root->FindChild("event");
    if (!event) throw EInvalidOperation("The template \"" + path + "\" has no element \"event\".");
    return root;
}

} // namespace

// Example: entries "3.xml" and "12.xml" give 13; an empty list gives 1 because largest starts at
// 0.
int NextEventNumber(const std::vector<std::string>& entries, const std::string& folder) {
    int largest = 0;
    for (const std::string& entry : entries) {
        const int number = EntryEventNumber(entry, folder);
        if (number > largest) largest = number;
    }
    // Refused at the int32 maximum, since largest + 1 would overflow.
    if (largest == std::numeric_limits<int32_t>::max())
        throw EConvertError("The " + folder + " folder holds the largest number there can be.");
    return largest + 1;
}

std::string CreateEventDocument(const std::string& name, const std::string& templatePath) {
    Log("about to create a new eventnode", "editor");
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    std::vector<std::string> entries;
    WorldState.Package->ListEntries("events", entries);
    const std::string number = IntToStr(NextEventNumber(entries));
    Log("hoogste event nummer " + number, "editor");
    TXMLNode* event = nullptr;
    const std::unique_ptr<TXMLNode> root = ReadTemplate(templatePath, event);
    Log("read from template", "editor");
    event->SetChildValue("id", number);
    event->SetChildValue("name", name);
    event->SetChildValue("description", "Add an description for " + name);
    const std::string entry = number + XmlSuffix;
    // This is the only package write. It comes after the template is read and filled, so an
    // earlier throw leaves the package as it was.
    WriteDocument("events", entry, *event);
    Log("saved in datafile", "editor");
    return entry;
}

std::string ActionNameOf(const std::string& doText) {
    int32_t code = 0;
    // Text that is no integer, or a code outside 0 to ActionCount minus 1, gets an empty name;
    // "12" gives ActionNames[12].
    if (!TryStrToInt(doText, code) || code < 0 || code >= ActionCount) return "";
    return ActionNames[static_cast<size_t>(code)];
}

std::vector<TActionRow> ActionRows(const TXMLNode& event) {
    std::vector<TActionRow> rows;
    const TXMLNode* actions = event.FindChild("actions");
    if (!actions) return rows;
    for (const auto& action : actions->Children()) {
        const std::string code = action->ChildValue("do");
        rows.push_back({code, ActionNameOf(code), action->ChildValue("parameter")});
    }
    return rows;
}

// No parameter element is made, so the returned row's parameter is empty until SetActionParameter
// adds one.
TActionRow AppendAction(TXMLNode& event, int code, int rowCount) {
    TXMLNode* actions = Actions(event);
    if (!actions) actions = &event.AddNewChild("actions");
    TXMLNode& action = actions->AddNewChild("action");
    action.AddNewChild("do", IntToStr(code));
    // step stores rowCount exactly as the caller gives it, for example 3 when the grid grows from
    // two rows to three. It is not counted from the children.
    action.AddNewChild("step", IntToStr(rowCount));
    return {IntToStr(code), ActionNameOf(IntToStr(code)), ""};
}

bool DeleteAction(TXMLNode& event, int row) {
    if (!ActionAt(event, row)) return false;
    Actions(event)->DeleteChildAt(row);
    return true;
}

bool SetActionParameter(TXMLNode& event, int row, const std::string& value) {
    TXMLNode* action = ActionAt(event, row);
    if (!action) return false;
    action->SetChildValue("parameter", value);
    return true;
}

const TXMLNode* ActionParameter(const TXMLNode& event, int row) {
    const TXMLNode* action = ActionAt(const_cast<TXMLNode&>(event), row);
    return action ? action->FindChild("parameter") : nullptr;
}

// Searches ActionNames linearly; the first code with that name decides the editor, and a name that
// no code has gets None.
TParameterEditor ParameterEditorFor(const std::string& actionName) {
    // 43 has no name, so an empty name gets the item list.
    if (actionName.empty()) return TParameterEditor::ItemList;
    int code = 0;
    while (code < ActionCount && ActionNames[static_cast<size_t>(code)] != actionName) ++code;
    if (code == ActionCount) return TParameterEditor::None;
    switch (ActionParameterOf(code)) {
    case TActionParameter::Item:
        // The sound actions act on the item the player acts on; the grid offers no item for
        // them.
        return code == ActionCode::PlaySound || code == ActionCode::StopSound ||
                       code == ActionCode::PlaySoundOnce
                   ? TParameterEditor::None
                   : TParameterEditor::ItemList;
    case TActionParameter::Text:
        return TParameterEditor::Text;
    case TActionParameter::Scene:
        return TParameterEditor::SceneList;
    case TActionParameter::Event:
        return TParameterEditor::EventList;
    case TActionParameter::Dialog:
        return TParameterEditor::DialogList;
    case TActionParameter::Topic:
        return TParameterEditor::TopicList;
    case TActionParameter::Script:
        return TParameterEditor::ScriptList;
    case TActionParameter::Music:
        return TParameterEditor::MusicList;
    default:
        return TParameterEditor::None;
    }
}

void SaveCurrentEvent() {
    const char* tag = "ActionsExit";
    Log("about to save", tag);
    if (!EditorState.Event) return;
    Log("add a node", tag);
    const std::string entry = EditorState.CurrentEventEntry + XmlSuffix;
    Log("save", tag);
    WriteDocument("events", entry, *EditorState.Event);
    Log("reload", tag);
    SelectEvent(entry);
}

// Index i pairs VerbElements[i] with numbers[i], so the caller's array must follow the order look,
// use, get, talk, inventory, collide; each value goes to a path such as "events/use".
void ApplyItemEvents(TXMLNode& item, const std::array<std::string, 6>& numbers) {
    for (size_t i = 0; i < VerbElements.size(); ++i)
        item.SetChildValue(std::string("events/") + VerbElements[i],
                           numbers[i].empty() ? "0" : numbers[i]);
}
