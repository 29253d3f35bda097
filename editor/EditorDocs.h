#pragma once
// The editor's documents and editing state, without widgets: what the game tree lists, which
// scene, item or event is chosen, how a page's fields go into their element, and the save
// points that write a document back into the package. The form's handlers read their widgets
// and call these.
#include "editor/PackageWrites.h"
#include "logic/Dialogs.h"
#include "xml/xml.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The editing state: one instance, single thread. Opening another package resets it.
struct TEditorState {
    // The scene last chosen in the tree: its id, its position among the children of scenes
    // (the element the scene page edits) and its world document in folder "worlds".
    std::string CurrentSceneId;
    int CurrentSceneIndex = -1;
    std::string CurrentWorldEntry;
    // The item document last chosen, entry name without ".xml", and its item element.
    std::string CurrentItemEntry;
    std::unique_ptr<TXMLNode> ItemDocument;
    TXMLNode* Item = nullptr;
    // The events document last chosen, the same way.
    std::string CurrentEventEntry;
    std::unique_ptr<TXMLNode> EventDocument;
    TXMLNode* Event = nullptr;
    // The dialog document last chosen (DialogDocs), entry name without ".xml", and the dialog
    // as its page edits it.
    std::string CurrentDialogEntry;
    std::optional<TDialog> Dialog;
    // The selected scene object among the world's children; 0 is none.
    int32_t SelectedObjectIndex = 0;
    // While set (a delete rebuilds the tree), the item and event pages keep their fields to
    // themselves when they are left: their document is gone.
    bool SuppressPageSave = false;
};

extern TEditorState EditorState;
void ResetEditorState();

// Opens the package at path in the engine: its game document and scene list. A package that
// cannot be opened leaves the one open before in place (it is opened again from its file) and
// raises the error.
void OpenGamePackage(const std::string& path);
bool GamePackageOpen();

// Writes element as a whole document (under a fresh nameless root) into the package entry,
// replacing it, through WritePackageEntry. The text is complete before the package is touched.
TWriteResult WriteDocument(const std::string& folder, const std::string& entry,
                           const TXMLNode& element);
// Makes a new game at path from the starter package: the game's title and a new id of its
// own. A file that exists at path is never replaced.
void CreateGamePackage(const std::string& starter, const std::string& path,
                       const std::string& title);
// A deep copy of node and its subtree.
std::unique_ptr<TXMLNode> CloneNode(const TXMLNode& node);

// What the game tree lists. A document that lacks what the tree shows is left out and named
// in Problems.
struct TTreeDocument {
    std::string Entry; // the package entry, "3.xml"
    std::string Name;
};
struct TTreeScene {
    std::string Name;      // empty when missing
    bool Complete = false; // has name, id and world: only these get a tree node
};
struct TGameTree {
    std::vector<TTreeDocument> Events;
    std::vector<TTreeDocument> Items;
    std::vector<TTreeDocument> Dialogs;
    std::vector<TTreeScene> Scenes; // every child of scenes, in order
    std::vector<std::string> Problems;
};
TGameTree ReadGameTree();

// The scene routing: the first complete scene whose name is exactly name, or -1.
int FindSceneByName(const std::string& name);
// Makes scene number index (0-based) the current one.
void SelectScene(int index);
// The scene element the scene page edits, or nullptr.
TXMLNode* CurrentScene();

// The start-scene list holds every scene in order; the game's startscene holds a scene's id.
// The entry of the start scene, or -1.
int StartSceneIndex();
// What startscene becomes when entry index is chosen: that scene's id (its position counted
// from 1 when it has none).
std::string StartSceneValue(int index);

// The event choices of the scene page (and the item page's verbs): every events document in
// listing order as "(3) Open the gate", after the fixed first entry "select an event".
inline constexpr const char* NoEventChoice = "select an event";
struct TEventChoice {
    std::string Entry;
    std::string Text;
};
std::vector<TEventChoice> ReadEventChoices();
// The item documents the same way ("(2) Brass key"), for the actions' item lists.
std::vector<TEventChoice> ReadItemChoices();
// The choice whose entry is number + ".xml", or -1.
int FindEventChoice(const std::vector<TEventChoice>& choices, const std::string& number);
// The number in a choice's text: from its second character up to the first ")"; empty
// without one.
std::string ChoiceNumber(const std::string& text);

// The scene page's fields as they stand in a scene element.
struct TScenePage {
    std::string Name, Description, X, Y, Z;
};
TScenePage ReadScenePage(const TXMLNode& scene);
// Stores the fields and the start event's choice text in the scene element; an element the
// scene lacks is created.
void ApplyScenePage(TXMLNode& scene, const TScenePage& page, const std::string& startEventText);

// Chooses the item or events document of a tree node; the state names it even when it
// cannot be read, so that a delete takes the node's own document.
void SelectItem(const std::string& entry);
void SelectEvent(const std::string& entry);

// The save points.
void SaveGameDocument();   // xml/game.xml
void SaveScenesDocument(); // xml/scenes.xml
void SaveItemDocument();   // items/CurrentItemEntry.xml
// Removes the current item or events document from the package and forgets it.
void DeleteCurrentItem();
void DeleteCurrentEvent();

// After an entry was put back by undo or redo: the game document, scene list, shown world,
// chosen item or chosen event read again when that entry is theirs. A chosen document whose
// entry is gone is forgotten. True when one of them was the entry's.
bool ReloadDocumentOf(const std::string& folder, const std::string& name);

// Memo text as documents keep it: lines end in CR LF, as the documents' own lines do.
std::string MemoToDocument(const std::string& text);
