/*
 * Ties the editor to the open package through WorldState and EditorState. OpenGamePackage loads a
 * package, falling back to the previous one when that fails, and resets the editing state; the
 * tree, scene, item and event functions then read from and write to WorldState.Package.
 * WriteDocument writes each document whole: it puts a copy of the element under a fresh root and
 * hands the text to WritePackageEntry. TChosenDocument handles the chosen item and the chosen
 * event alike through references into EditorState, and ReloadDocumentOf rereads whichever held
 * document a changed entry touches.
 */
#include "editor/EditorDocs.h"

#include "common/AtomicFile.h"
#include "common/Errors.h"
#include "common/GameId.h"
#include "common/Stream.h"
#include "editor/PackageWrites.h"
#include "editor/EntryWrites.h"
#include "engine/vengine.h"
#include "engine/vengineDocs.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"

#include <exception>
#include <filesystem>

TEditorState EditorState;

void ResetEditorState() {
    // Every field returns to its default, dropping the chosen scene, item, event and dialog and
    // the documents held for them.
    EditorState = TEditorState();
}

namespace {

const std::string XmlSuffix = ".xml";

TDataFile& Package() {
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    return *WorldState.Package;
}

// Entry names of the folders "items" and "events" are a number and ".xml"; the editor cuts
// the suffix off to get the number and adds it again to write.
std::string EntryNumber(const std::string& folder, const std::string& entry) {
    // A name without the suffix, or one that is only ".xml", raises an error naming the entry
    // instead of yielding an empty or wrong number.
    if (entry.size() <= XmlSuffix.size() || !EndsText(XmlSuffix, entry))
        RaiseEntryError(folder, entry, "the name does not end in \".xml\"");
    return entry.substr(0, entry.size() - XmlSuffix.size());
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> entries;
    Package().ListEntries(folder, entries);
    return entries;
}

// The documents of folder that carry a name, in listing order; the others go to problems.
std::vector<TTreeDocument> ReadNamedDocuments(const std::string& folder, const std::string& top,
                                              std::vector<std::string>& problems, bool logEntries) {
    std::vector<TTreeDocument> documents;
    for (const std::string& entry : ListFolder(folder)) {
        if (logEntries) Log(entry, "buildtree");
        try {
            // Called only for its check: an entry not named NUMBER.xml goes to problems before its
            // document is read.
            EntryNumber(folder, entry);
            TXMLNode* element = nullptr;
            const std::unique_ptr<TXMLNode> root = ReadDocument(folder, entry, top, element);
            // Text raises when the name is missing, as ReadGameTree's scene check relies on, so
            // such a document goes to problems and is left out of the list.
            documents.push_back({entry, TElementReader(*element, folder, entry).Text("name")});
        } catch (const EVrwError& e) {
            problems.push_back(e.what());
        }
    }
    return documents;
}

TElementReader SceneReader(const TElementReader& scenes, int index) {
    return TElementReader(*WorldState.Scenes->ChildAt(index), scenes, index);
}

TXMLNode& Scenes() {
    if (!WorldState.Scenes) throw EInvalidOperation("No game package is open.");
    return *WorldState.Scenes;
}

bool SceneComplete(const TXMLNode& scene) {
    return scene.FindChild("name") && scene.FindChild("id") && scene.FindChild("world");
}

} // namespace

void OpenGamePackage(const std::string& path) {
    // Remembered only when a package is fully open, so a failed open can reopen it.
    const std::string previous = GamePackageOpen() ? WorldState.PackageFileName : std::string();
    FreeGame();
    // The scene the engine had chosen belongs to the package that is closed.
    WorldState.CurrentScene = -1;
    WorldState.CurrentWorldEntry.clear();
    try {
        // LoadGame takes the file from PackageFileName, so the name is set first.
        WorldState.PackageFileName = path;
        LoadGame();
        // The editor writes documents back on every change: fast compression. "vrw pack"
        // packs tighter.
        WorldState.Package->SetCompressionEffort(TLhaEffort::Fast);
        ForgetPackageEntries();
        // What the editor holds of these two from now on is what it writes back.
        ReadEntryBytes("xml", "game.xml");
        ReadEntryBytes("xml", "scenes.xml");
    } catch (const std::exception&) {
        // The failure is kept before the fallback runs, so the caller gets the original error even
        // when reopening the previous package also fails; in that case nothing stays open.
        const std::exception_ptr failure = std::current_exception();
        FreeGame();
        WorldState.PackageFileName = previous;
        if (!previous.empty()) {
            try {
                LoadGame();
                ReadEntryBytes("xml", "game.xml");
                ReadEntryBytes("xml", "scenes.xml");
            } catch (const std::exception&) {
                FreeGame();
            }
        }
        std::rethrow_exception(failure);
    }
    // Reached only on success; after a failed open the editor state is kept, and it belongs to the
    // previous package when that was reopened.
    ResetEditorState();
}

bool GamePackageOpen() {
    // A package alone is not enough: the game and scenes documents must be loaded too.
    return WorldState.Package && WorldState.Game && WorldState.Scenes;
}

std::unique_ptr<TXMLNode> CloneNode(const TXMLNode& node) {
    // Children are copied one by one, so the written tree shares no nodes with the element the
    // editor goes on editing.
    auto copy = std::make_unique<TXMLNode>(node.Name, node.Value, node.Kind);
    for (const auto& child : node.Children()) copy->AddChild(CloneNode(*child));
    return copy;
}

TWriteResult WriteDocument(const std::string& folder, const std::string& entry,
                           const TXMLNode& element) {
    TXMLNode root;
    root.AddChild(CloneNode(element));
    TMemoryStream text;
    root.SaveToStream(text);
    return WritePackageEntry(folder, entry, text.AsString());
}

void CreateGamePackage(const std::string& starter, const std::string& path,
                       const std::string& title) {
    namespace fs = std::filesystem;
    // An existing file is never overwritten, and the starter is checked before anything is copied.
    if (fs::exists(path)) throw EInvalidOperation("\"" + path + "\" already exists.");
    if (!fs::is_regular_file(starter))
        throw EInvalidOperation("The starter game \"" + starter + "\" is missing.");
    {
        // The block closes the copy before TDataFile opens the same path.
        TAtomicFile copy(path);
        const std::vector<uint8_t> bytes = ReadFileBytes(starter);
        copy.Write(bytes.data(), static_cast<long long>(bytes.size()));
        copy.Commit();
    }
    TDataFile package(path);
    TMemoryStream text;
    // A negative result means the starter has no game.xml.
    if (package.ReadEntry("xml", "game.xml", text) < 0)
        RaiseEntryError("xml", "game.xml", "is missing (in the starter game)");
    const std::unique_ptr<TXMLNode> root = TXMLStringReader(text.AsString()).Parse();
    TXMLNode* game = root->FindChild("game");
    if (!game) RaiseEntryError("xml", "game.xml", "element \"game\" is missing");
    game->SetChildValue("title", title);
    // The new package gets the given title and a new game id in place of the starter's.
    game->SetChildValue("gameid", NewGameId());
    TMemoryStream out;
    root->SaveToStream(out);
    package.WriteEntry("xml", "game.xml", out);
}

TGameTree ReadGameTree() {
    TGameTree tree;
    Log("add events", "buildtree");
    // Events, items and dialogs are read before the scenes, and problems collect across all four;
    // only the item entries are logged one by one.
    tree.Events = ReadNamedDocuments("events", "event", tree.Problems, false);
    Log("add items", "buildtree");
    tree.Items = ReadNamedDocuments("items", "item", tree.Problems, true);
    tree.Dialogs = ReadNamedDocuments("dialogs", "dialog", tree.Problems, false);
    Log("add scenes", "buildtree");
    const TElementReader scenes(Scenes(), "xml", "scenes.xml");
    for (int i = 0; i < Scenes().ChildCount(); ++i) {
        const TElementReader scene = SceneReader(scenes, i);
        TTreeScene entry;
        // Taken when present, so even an incomplete scene shows its name in the tree.
        scene.TextIf("name", entry.Name);
        try {
            // The first missing child throws, which leaves Complete false and adds the problem;
            // the scene is listed either way.
            for (const char* required : {"name", "id", "world"}) scene.Text(required);
            entry.Complete = true;
        } catch (const EVrwError& e) {
            tree.Problems.push_back(e.what());
        }
        tree.Scenes.push_back(entry);
    }
    return tree;
}

int FindSceneByName(const std::string& name) {
    const TXMLNode& scenes = Scenes();
    for (int i = 0; i < scenes.ChildCount(); ++i) {
        const TXMLNode& scene = *scenes.ChildAt(i);
        // Only complete scenes are matched, and the first one with the name wins.
        if (SceneComplete(scene) && scene.ChildValue("name") == name) return i;
    }
    return -1;
}

void SelectScene(int index) {
    // The index must be in range: the scene is taken unchecked.
    const TXMLNode& scene = *Scenes().ChildAt(index);
    EditorState.CurrentWorldEntry = scene.ChildValue("world");
    EditorState.CurrentSceneId = scene.ChildValue("id");
    EditorState.CurrentSceneIndex = index;
}

TXMLNode* CurrentScene() {
    const int index = EditorState.CurrentSceneIndex;
    // Null when no scenes are loaded or the remembered index no longer fits, for instance after
    // scenes.xml was reloaded with fewer scenes.
    if (!WorldState.Scenes || index < 0 || index >= WorldState.Scenes->ChildCount()) return nullptr;
    return WorldState.Scenes->ChildAt(index);
}

int StartSceneIndex() {
    const TXMLNode* start = WorldState.Game ? WorldState.Game->FindChild("startscene") : nullptr;
    if (!start) return -1;
    const TXMLNode& scenes = Scenes();
    for (int i = 0; i < scenes.ChildCount(); ++i) {
        const TXMLNode* id = scenes.ChildAt(i)->FindChild("id");
        // The start scene is found by comparing startscene's text with each scene's id text; -1
        // when game has no startscene or no scene carries that id.
        if (id && id->Value == start->Value) return i;
    }
    return -1;
}

std::string StartSceneValue(int index) {
    const TXMLNode* id = Scenes().ChildAt(index)->FindChild("id");
    // A scene without an id falls back to its position counted from 1: index 0 gives "1".
    return id ? std::string(id->Value) : IntToStr(index + 1);
}

namespace {

// Every document of folder as "(n) name", n the entry's number. A document without a readable
// name is still listed under its number, so that what names it keeps it when a page is left.
std::vector<TEventChoice> ReadChoices(const std::string& folder, const std::string& top) {
    std::vector<TEventChoice> choices;
    for (const std::string& entry : ListFolder(folder)) {
        // Entries not named NUMBER.xml are skipped here without a problem being reported.
        if (entry.size() <= XmlSuffix.size() || !EndsText(XmlSuffix, entry)) continue;
        std::string name;
        try {
            TXMLNode* element = nullptr;
            const std::unique_ptr<TXMLNode> root = ReadDocument(folder, entry, top, element);
            name = element->ChildValue("name");
        } catch (const EVrwError& e) {
            Log(e.what(), "buildtree");
        }
        // The name was checked above, so EntryNumber does not raise here.
        choices.push_back({entry, "(" + EntryNumber(folder, entry) + ") " + name});
    }
    return choices;
}

} // namespace

std::vector<TEventChoice> ReadEventChoices() {
    return ReadChoices("events", "event");
}

std::vector<TEventChoice> ReadItemChoices() {
    return ReadChoices("items", "item");
}

int FindEventChoice(const std::vector<TEventChoice>& choices, const std::string& number) {
    for (size_t i = 0; i < choices.size(); ++i) {
        // Number "5" is matched against entry "5.xml" through SameEntryName.
        if (SameEntryName(choices[i].Entry, number + XmlSuffix)) return static_cast<int>(i);
    }
    return -1;
}

std::string ChoiceNumber(const std::string& text) {
    // "(12) Gate" gives "12"; a text without ")" or one starting with ")" gives "".
    const size_t close = text.find(')');
    if (close == std::string::npos || close < 1) return "";
    return text.substr(1, close - 1);
}

TScenePage ReadScenePage(const TXMLNode& scene) {
    // A scene without a start position shows the fields' own default; leaving the page then
    // stores it, and the player finds a position it can read.
    const char* origin = "0.0";
    return {scene.ChildValue("name"), scene.ChildValue("description"),
            scene.ChildValue("player/position/x", origin),
            scene.ChildValue("player/position/y", origin),
            scene.ChildValue("player/position/z", origin)};
}

void ApplyScenePage(TXMLNode& scene, const TScenePage& page, const std::string& startEventText) {
    if (!scene.FindChild("onstartevent")) scene.AddNewChild("onstartevent", "0");
    const std::string number = ChoiceNumber(startEventText);
    Log("eventnr:= " + number, "unit1");
    // A start event text with no bracketed number stores "0".
    scene.SetChildValue("onstartevent", number.empty() ? "0" : number);
    scene.SetChildValue("player/position/x", page.X);
    scene.SetChildValue("player/position/y", page.Y);
    scene.SetChildValue("player/position/z", page.Z);
    scene.SetChildValue("description", page.Description);
    scene.SetChildValue("name", page.Name);
    const std::string count = "scenecount=" + IntToStr(Scenes().ChildCount());
    Log(count, "unit1");
    Log(count, "unit1");
}

namespace {

// The item or events document the tree has chosen: its entry (without ".xml"), its tree and
// its top element, as the editing state keeps them.
struct TChosenDocument {
    const char* Folder;
    const char* Top;
    // The fields are references into EditorState, so the copy that ChosenItem or ChosenEvent
    // returns changes the editor's own state.
    std::string& Entry;
    std::unique_ptr<TXMLNode>& Document;
    TXMLNode*& Element;

    void Choose(const std::string& entry) {
        // If the read throws, Entry already names the new document while Document and Element stay
        // empty, so a delete still takes it.
        Forget();
        Entry = EntryNumber(Folder, entry);
        Document = ReadEditedDocument(Folder, entry, Top, Element);
    }
    void Delete() {
        if (!Entry.empty()) DeletePackageEntry(Folder, Entry + XmlSuffix);
        Forget();
        Entry.clear();
    }
    void Forget() {
        // Element points into Document, so it is cleared with it.
        Element = nullptr;
        Document.reset();
    }
};

TChosenDocument ChosenItem() {
    return {"items", "item", EditorState.CurrentItemEntry, EditorState.ItemDocument,
            EditorState.Item};
}

TChosenDocument ChosenEvent() {
    return {"events", "event", EditorState.CurrentEventEntry, EditorState.EventDocument,
            EditorState.Event};
}

} // namespace

void SelectItem(const std::string& entry) {
    ChosenItem().Choose(entry);
}

void SelectEvent(const std::string& entry) {
    ChosenEvent().Choose(entry);
}

void SaveGameDocument() {
    if (WorldState.Game) WriteDocument("xml", "game.xml", *WorldState.Game);
}

void SaveScenesDocument() {
    WriteDocument("xml", "scenes.xml", Scenes());
}

void SaveItemDocument() {
    if (!EditorState.Item) return;
    // The top element is named "item" before writing, whatever name it had in the editor's tree.
    EditorState.Item->Name = "item";
    WriteDocument("items", EditorState.CurrentItemEntry + XmlSuffix, *EditorState.Item);
}

bool ReloadDocumentOf(const std::string& folder, const std::string& name) {
    if (!GamePackageOpen()) return false;
    if (SameEntryName(folder, "xml") && SameEntryName(name, "game.xml")) {
        // ReadDocument points WorldState.Game into the new tree, and the assignment then frees the
        // old one.
        WorldState.GameDocument = ReadDocument("xml", "game.xml", "game", WorldState.Game);
        return true;
    }
    if (SameEntryName(folder, "xml") && SameEntryName(name, "scenes.xml")) {
        WorldState.ScenesDocument = ReadDocument("xml", "scenes.xml", "scenes", WorldState.Scenes);
        return true;
    }
    if (SameEntryName(folder, "worlds") && SameEntryName(name, WorldState.CurrentWorldEntry)) {
        // A world entry that no longer exists leaves the held world as it was and returns false.
        if (!Package().EntryExists(folder, name)) return false;
        std::unique_ptr<TXMLNode> document =
            ReadDocument("worlds", name, "world", WorldState.World);
        WorldState.WorldDocument = std::move(document);
        return true;
    }
    // Only the chosen item or event is reread, matched by folder and by its entry plus ".xml"; if
    // the entry was deleted, the choice is cleared instead of failing.
    TChosenDocument documents[] = {ChosenItem(), ChosenEvent()};
    for (TChosenDocument& chosen : documents) {
        if (!SameEntryName(folder, chosen.Folder) || chosen.Entry.empty() ||
            !SameEntryName(name, chosen.Entry + XmlSuffix))
            continue;
        if (Package().EntryExists(folder, name)) {
            chosen.Choose(name);
        } else {
            chosen.Forget();
            chosen.Entry.clear();
        }
        return true;
    }
    // The change touched nothing the editor holds.
    return false;
}

void DeleteCurrentItem() {
    ChosenItem().Delete();
}

void DeleteCurrentEvent() {
    ChosenEvent().Delete();
}

std::string MemoToDocument(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A bare LF gets a CR before it, and an existing CRLF is kept: "a\nb\r\nc" becomes
        // "a\r\nb\r\nc".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}
