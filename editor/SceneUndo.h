#pragma once
// Undo for the scene's Edit tab: every change to the world element made there is one change
// of one object, kept as the object's copy before and after it. Undo and redo put the copy
// back at the object's index: an insertion has no copy before, a removal none after, so an
// undone removal brings the object back at its place with its id, name and subtree.
#include "xml/xml.h"

#include <QUndoCommand>

#include <functional>
#include <memory>

class TObjectCommand : public QUndoCommand {
public:
    // The change is already made when the command is made: its first redo does nothing.
    // changed runs after every undo and redo.
    TObjectCommand(const QString& text, int index, std::unique_ptr<TXMLNode> before,
                   std::unique_ptr<TXMLNode> after, std::function<void()> changed);
    void undo() override;
    void redo() override;

private:
    void Put(const TXMLNode* wanted, const TXMLNode* present);

    int FIndex;
    std::unique_ptr<TXMLNode> FBefore;
    std::unique_ptr<TXMLNode> FAfter;
    std::function<void()> FChanged;
    bool FDone = true;
};
