#pragma once
// Dialogs in the editor, without widgets: numbering and making a new dialog document, choosing
// one, the changes the dialog page makes to its topics, storing and deleting it, and the lists
// the action grid offers for scene, event, dialog and topic parameters.
#include "editor/EditorDocs.h"
#include "logic/Dialogs.h"

#include <string>
#include <vector>

// Makes dialog document number NextEventNumber (of folder "dialogs") named name, with no
// opening lines and no topics; returns the entry name ("3.xml").
std::string CreateDialogDocument(const std::string& name);
// Chooses the dialog document of a tree node (EditorState.CurrentDialogEntry and .Dialog).
// The state names the entry even when it cannot be read, so that a delete takes it.
void SelectDialog(const std::string& entry);
// Writes the chosen dialog into its entry; nothing without one.
void SaveCurrentDialog();
void DeleteCurrentDialog();

// Topic changes of the dialog page. Each returns the index of the topic to show afterwards
// (-1 for none).
// A new topic at the end: the next topic id, on at the start, "New topic" as its line.
int AddTopic(TDialog& dialog);
int RemoveTopic(TDialog& dialog, int index);
// Moves the topic by delta places (-1 up, +1 down) as far as the list goes.
int MoveTopic(TDialog& dialog, int index, int delta);
// How the page's topic list shows a topic: "(3) Show me the cellar."
std::string TopicListText(const TDialogTopic& topic);

// Choices for the action grid's list editor, "(n) name" as the item list has them; the
// number in brackets is what the parameter holds.
std::vector<std::string> SceneChoiceTexts();  // "(2) The cellar"
std::vector<std::string> EventChoiceTexts();  // "(5) Open the gate"
std::vector<std::string> DialogChoiceTexts(); // "(1) The gardener"
std::vector<std::string> TopicChoiceTexts();  // "(1.3) The gardener: Show me the cellar."
// The choice whose bracketed number is parameter, or -1.
int FindChoice(const std::vector<std::string>& choices, const std::string& parameter);
// The sound entries a topic can play, in listing order.
std::vector<std::string> SoundEntries();
