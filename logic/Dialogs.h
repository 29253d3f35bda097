#pragma once
// Unit Dialogs: the conversations of a game. A dialog (a "subject") is the document
// "dialogs/N.xml": a name, opening lines, and topics, each with the player's line, the answer
// (a text and an optional sound), an optional event run after the answer, whether it is on at
// the start and whether it goes away once chosen. Actions start a dialog (99), change which
// dialog an item's later start opens (90) and turn topics on and off (91, 92, parameter
// "dialog.topic").
//
// This unit is plain data: reading and writing the documents, and the state a game keeps
// about its dialogs. The interpreter opens them, the player's dialog window shows them, the
// editor edits them and the checker checks them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TXMLNode;

struct TDialogTopic {
    int32_t Id = 0;     // what "dialog.topic" names it by; 0 when it has none
    std::string Line;   // what the player says: the topic's button
    std::string Answer; // what the character answers
    std::string Sound;  // entry of folder "soundfx" played with the answer; "" for none
    int32_t Event = 0;  // run after the answer; 0 for none
    bool OnAtStart = true;
    bool Once = false; // goes away once chosen
};

struct TDialog {
    int32_t Number = 0; // the document's id
    std::string Name;
    std::string Opening;              // shown when the dialog starts; lines end in CR LF
    std::vector<TDialogTopic> Topics; // in the order they are shown
};

// The dialog element as the documents hold it. Values that are missing take the defaults
// above; values that do not convert keep them too and are named in problems ("dialog/topics/
// topic[2]/event "x" is not an event number"), as are topics whose id is missing, not a
// positive number, or taken by an earlier topic (actions reach only the first).
TDialog ReadDialog(const TXMLNode& dialog, std::vector<std::string>& problems);
// Document text to dialog: the XML reader's errors are raised as they are; a document without
// a dialog element raises EVrwError "The document has no element "dialog".".
TDialog ParseDialog(std::string_view text, std::vector<std::string>& problems);
// The dialog element for the document, as the editor and the content generator write it.
std::unique_ptr<TXMLNode> DialogElement(const TDialog& dialog);
// One more than the largest topic id (1 for a dialog without topics).
int32_t NextTopicId(const TDialog& dialog);
// The topic with that id, or nullptr.
const TDialogTopic* FindTopic(const TDialog& dialog, int32_t id);

// A topic as actions 91 and 92 name it: "dialog.topic", both positive decimal numbers.
struct TTopicRef {
    int32_t Dialog = 0;
    int32_t Topic = 0;
    bool operator<(const TTopicRef& other) const {
        return std::pair(Dialog, Topic) < std::pair(other.Dialog, other.Topic);
    }
    bool operator==(const TTopicRef&) const = default;
};
bool ParseTopicRef(std::string_view text, TTopicRef& ref);
std::string TopicRefText(const TTopicRef& ref);

// What a game has done with its dialogs, in plain values that can be written and read back:
// which dialog each item opens now, and the topics turned on or off (by 91 and 92, or by
// being chosen once) away from how their documents start them.
struct TDialogState {
    // Item-events number -> the dialog a start opens for that item (set by 90).
    std::map<int32_t, int32_t> Subjects;
    // Topics whose on/off differs from their document's start, by reference.
    std::map<TTopicRef, bool> Topics;
    bool operator==(const TDialogState&) const = default;
};

// The dialog on the player's screen: which one, for which item, the answer it shows and how
// far the player has paged. Changes counts every change, so that the window is rebuilt only
// when there is something new to show (a rebuild between a press and its release would lose
// the press).
struct TOpenDialog {
    int32_t Number = 0; // 0: no dialog is open
    int32_t Item = 0;   // the item-events number the dialog was started for
    TDialog Dialog;
    std::string Answer; // the opening lines, then the answer to the last topic chosen
    int32_t AnswerPage = 0;
    int32_t TopicPage = 0;
    uint64_t Changes = 0;
};

// The dialog a start for item opens: the one set for the item, or else asked.
int32_t SubjectFor(const TDialogState& state, int32_t item, int32_t asked);
bool TopicOn(const TDialogState& state, int32_t dialog, const TDialogTopic& topic);
void SetTopicOn(TDialogState& state, const TTopicRef& ref, bool on);
// The topics of dialog that are on, in document order.
std::vector<const TDialogTopic*> TopicsShown(const TDialog& dialog, const TDialogState& state);

// The width a glyph takes in a line of text, by its character (a byte that starts no UTF-8
// character stands for itself, as it is drawn).
using TGlyphAdvance = std::function<int32_t(uint32_t)>;
// The width of UTF-8 text, a character c taking advance(c) units.
int64_t TextWidth(std::string_view text, const TGlyphAdvance& advance);
// Text wrapped into lines at most width units wide. Line breaks in the text (LF, CR LF or CR)
// end lines; lines break at blanks, and a word wider than a line is cut between characters
// (never inside a UTF-8 sequence). Blank lines at the end are dropped.
std::vector<std::string> WrapText(std::string_view text, int32_t width,
                                  const TGlyphAdvance& advance);
// The text cut to at most width units with "..." at its end when it does not fit whole.
std::string FitText(std::string_view text, int32_t width, const TGlyphAdvance& advance);
