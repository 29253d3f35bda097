#include "editor/SceneUndo.h"

#include "editor/EditorDocs.h"
#include "editor/SceneObjects.h"
#include "engine/vengine.h"

TObjectCommand::TObjectCommand(const QString& text, int index, std::unique_ptr<TXMLNode> before,
                               std::unique_ptr<TXMLNode> after, std::function<void()> changed)
    : QUndoCommand(text), FIndex(index), FBefore(std::move(before)), FAfter(std::move(after)),
      FChanged(std::move(changed)) {}

void TObjectCommand::undo() {
    Put(FBefore.get(), FAfter.get());
    FDone = false;
}

void TObjectCommand::redo() {
    if (FDone) return; // pushed after the change was made
    Put(FAfter.get(), FBefore.get());
    FDone = true;
}

void TObjectCommand::Put(const TXMLNode* wanted, const TXMLNode* present) {
    TXMLNode* world = WorldState.World;
    // The stack is cleared whenever another world is loaded; a world that shrank under the
    // command is left alone.
    if (!world) return;
    if (present) {
        if (FIndex >= world->ChildCount()) return;
        world->DeleteChildAt(FIndex);
    }
    if (wanted && FIndex <= world->ChildCount()) InsertChildAt(*world, FIndex, CloneNode(*wanted));
    if (FChanged) FChanged();
}
