/*
 * Keeps the dialog documents of folder "dialogs" in step with the editor state.
 * CreateDialogDocument numbers and writes a new one, and SelectDialog reads one into
 * EditorState.Dialog and remembers its entry without ".xml"; SaveCurrentDialog and
 * DeleteCurrentDialog then act on that remembered entry. The topic functions change a TDialog in
 * memory only and return the index the page should show, so nothing is stored until
 * SaveCurrentDialog. The choice lists read every document again on each call and log the
 * unreadable ones instead of failing.
 */
#include "editor/DialogDocs.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "editor/EntryWrites.h"
#include "editor/EventDocs.h"
#include "engine/vengine.h"
#include "engine/vengineDocs.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"

#include <algorithm>

namespace {

constexpr const char* Folder = "dialogs";
constexpr size_t XmlSuffixSize = 4;

TDataFile& Package() {
    // Every folder access goes through here, so with no package open each list or read throws
    // EInvalidOperation rather than dereferencing null.
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    return *WorldState.Package;
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> entries;
    Package().ListEntries(folder, entries);
    return entries;
}

// The entry name without ".xml"; the whole name when it has no such end.
std::string EntryNumber(const std::string& entry) {
    // The size check keeps a name that is only ".xml" whole instead of making it empty; "3.xml"
    // gives "3", and "notes.txt" stays "notes.txt".
    return EndsText(".xml", entry) && entry.size() > XmlSuffixSize
               ? entry.substr(0, entry.size() - XmlSuffixSize)
               : entry;
}

// Reads dialog entry; problems with its values are logged, a document that does not parse
// raises EGameDataError naming the entry.
TDialog ReadDialogEntry(const std::string& entry) {
    TXMLNode* element = nullptr;
    // root owns the parsed tree and element points into it, so root has to live until ReadDialog
    // has read element.
    const std::unique_ptr<TXMLNode> root = ReadEditedDocument(Folder, entry, "dialog", element);
    std::vector<std::string> problems;
    TDialog dialog = ReadDialog(*element, problems);
    // Value problems do not stop the read: each is logged under the entry's name and the dialog is
    // returned as ReadDialog made it.
    for (const std::string& problem : problems) Log("dialogs/" + entry + ": " + problem, "editor");
    return dialog;
}

} // namespace

std::string CreateDialogDocument(const std::string& name) {
    // The number comes from the entries listed right now, so each new document is written before
    // the next create lists the folder.
    const std::string number = IntToStr(NextEventNumber(ListFolder(Folder), Folder));
    Log("new dialog " + number, "editor");
    TDialog dialog;
    dialog.Number = StrToInt(number);
    dialog.Name = name;
    const std::string entry = number + ".xml";
    WriteDocument(Folder, entry, *DialogElement(dialog));
    return entry;
}

void SelectDialog(const std::string& entry) {
    // Reset before the read: when ReadDialogEntry throws, Dialog stays empty while
    // CurrentDialogEntry already names the entry.
    EditorState.Dialog.reset();
    EditorState.CurrentDialogEntry = EntryNumber(entry);
    EditorState.Dialog = ReadDialogEntry(entry);
}

void SaveCurrentDialog() {
    // A selection whose read failed has an entry but no dialog, and nothing is written for it.
    if (!EditorState.Dialog || EditorState.CurrentDialogEntry.empty()) return;
    // The document keeps the number it is stored under, which is what actions name.
    int32_t number = 0;
    // When the entry name is not a number, the dialog's own Number is kept.
    if (TryStrToInt(EditorState.CurrentDialogEntry, number)) EditorState.Dialog->Number = number;
    WriteDocument(Folder, EditorState.CurrentDialogEntry + ".xml",
                  *DialogElement(*EditorState.Dialog));
}

void DeleteCurrentDialog() {
    // The entry is remembered without ".xml", so the suffix is added back here as it is when
    // saving.
    if (!EditorState.CurrentDialogEntry.empty())
        DeletePackageEntry(Folder, EditorState.CurrentDialogEntry + ".xml");
    EditorState.Dialog.reset();
    EditorState.CurrentDialogEntry.clear();
}

int AddTopic(TDialog& dialog) {
    TDialogTopic topic;
    topic.Id = NextTopicId(dialog);
    topic.Line = "New topic";
    dialog.Topics.push_back(topic);
    return static_cast<int>(dialog.Topics.size()) - 1;
}

int RemoveTopic(TDialog& dialog, int index) {
    const int count = static_cast<int>(dialog.Topics.size());
    // Out of range: show the first topic if any remain, else none.
    if (index < 0 || index >= count) return count > 0 ? 0 : -1;
    dialog.Topics.erase(dialog.Topics.begin() + index);
    // count - 1 topics remain, so the index is capped at the new last one: removing index 2 of 3
    // shows 1, removing the only topic gives -1.
    return std::min(index, count - 2);
}

int MoveTopic(TDialog& dialog, int index, int delta) {
    const int count = static_cast<int>(dialog.Topics.size());
    if (index < 0 || index >= count) return -1;
    // delta -1 at index 0 clamps to 0, and the topic stays where it is.
    const int to = std::clamp(index + delta, 0, count - 1);
    if (to == index) return index;
    // Erasing shifts the later topics down, so inserting at to lands on the target either way:
    // with [A,B,C], index 0 and delta +1 give [B,A,C].
    const TDialogTopic moved = dialog.Topics[static_cast<size_t>(index)];
    dialog.Topics.erase(dialog.Topics.begin() + index);
    dialog.Topics.insert(dialog.Topics.begin() + to, moved);
    return to;
}

std::string TopicListText(const TDialogTopic& topic) {
    return "(" + IntToStr(topic.Id) + ") " + topic.Line;
}

std::vector<std::string> SceneChoiceTexts() {
    std::vector<std::string> choices;
    if (!WorldState.Scenes) return choices;
    for (const auto& scene : WorldState.Scenes->Children()) {
        const TXMLNode* id = scene->FindChild("id");
        // Scenes without an id are left out, because the bracketed number is what the parameter
        // holds.
        if (id) choices.push_back("(" + id->Value + ") " + scene->ChildValue("name"));
    }
    return choices;
}

std::vector<std::string> EventChoiceTexts() {
    std::vector<std::string> choices;
    for (const TEventChoice& choice : ReadEventChoices()) choices.push_back(choice.Text);
    return choices;
}

std::vector<std::string> DialogChoiceTexts() {
    std::vector<std::string> choices;
    for (const std::string& entry : ListFolder(Folder)) {
        std::string name;
        try {
            // An unreadable dialog is still offered, with an empty name after its number, so a
            // parameter naming it is still found.
            name = ReadDialogEntry(entry).Name;
        } catch (const EVrwError& e) {
            Log(e.what(), "editor");
        }
        choices.push_back("(" + EntryNumber(entry) + ") " + name);
    }
    return choices;
}

std::vector<std::string> TopicChoiceTexts() {
    std::vector<std::string> choices;
    for (const std::string& entry : ListFolder(Folder)) {
        int32_t number = 0;
        // Entries whose name is not a number are skipped, since the topic reference needs the
        // dialog number.
        if (!TryStrToInt(EntryNumber(entry), number)) continue;
        try {
            const TDialog dialog = ReadDialogEntry(entry);
            for (const TDialogTopic& topic : dialog.Topics)
                if (topic.Id > 0)
                    choices.push_back("(" + TopicRefText({number, topic.Id}) + ") " + dialog.Name +
                                      ": " + topic.Line);
        } catch (const EVrwError& e) {
            Log(e.what(), "editor");
        }
    }
    return choices;
}

int FindChoice(const std::vector<std::string>& choices, const std::string& parameter) {
    for (size_t i = 0; i < choices.size(); ++i)
        if (ChoiceNumber(choices[i]) == parameter) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> SoundEntries() {
    return ListFolder("soundfx");
}
