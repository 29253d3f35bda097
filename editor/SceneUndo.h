#pragma once
// Undo for the scene's Edit tab: every change to the world element made there is one change
// of one object, kept as the object's copy before and after it. Undo and redo put the copy
// back at the object's index: an insertion has no copy before, a removal none after, so an
// undone removal brings the object back at its place with its id, name and subtree. The world
// is written at once with every change, and the command also holds that write: it shares the
// one undo stack with every other written entry, and once another world is shown it puts the
// world entry's bytes back instead.
#include "editor/EntryWrites.h"
#include "xml/xml.h"

#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using TObjectChanged =
    std::function<void(int index, const TXMLNode* removed, const TXMLNode* inserted)>;

class TObjectCommand : public QUndoCommand {
public:
    // The change is already made when the command is made: its first redo does nothing.
    // changed runs after every undo and redo of the world shown, with what it did at the
    // index: the object taken out (or none) and the one put in (or none). written is the world
    // entry's change that the edit wrote (none when the bytes stayed the same).
    TObjectCommand(const QString& text, int index, std::unique_ptr<TXMLNode> before,
                   std::unique_ptr<TXMLNode> after, TObjectChanged changed,
                   std::string worldEntry = {}, std::optional<TEntryChange> written = {});
    void undo() override;
    void redo() override;

private:
    void Put(const TXMLNode* wanted, const TXMLNode* present, const TEntryBytes* bytes);

    int FIndex;
    std::unique_ptr<TXMLNode> FBefore;
    std::unique_ptr<TXMLNode> FAfter;
    TObjectChanged FChanged;
    std::string FWorldEntry;
    std::optional<TEntryChange> FWritten;
    bool FDone = true;
};
