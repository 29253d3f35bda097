#include "editor/SceneUndo.h"

#include "editor/EditorDocs.h"
#include "editor/SceneObjects.h"
#include "engine/vengine.h"
#include "package/DataFile.h"

TObjectCommand::TObjectCommand(const QString& text, int index, std::unique_ptr<TXMLNode> before,
                               std::unique_ptr<TXMLNode> after, TObjectChanged changed,
                               std::string worldEntry, std::optional<TEntryChange> written)
    : QUndoCommand(text), FIndex(index), FBefore(std::move(before)), FAfter(std::move(after)),
      FChanged(std::move(changed)), FWorldEntry(std::move(worldEntry)),
      FWritten(std::move(written)) {}

void TObjectCommand::undo() {
    Put(FBefore.get(), FAfter.get(), FWritten ? &FWritten->Before : nullptr);
    FDone = false;
}

void TObjectCommand::redo() {
    if (FDone) return; // pushed after the change was made
    Put(FAfter.get(), FBefore.get(), FWritten ? &FWritten->After : nullptr);
    FDone = true;
}

void TObjectCommand::Put(const TXMLNode* wanted, const TXMLNode* present,
                         const TEntryBytes* bytes) {
    if (bytes) RestorePackageEntryBehind(FWritten->Folder, FWritten->Name, *bytes);
    TXMLNode* world = WorldState.World;
    // Another world shown (or none): the package entry above is all there is to put back.
    if (!world ||
        (!FWorldEntry.empty() && !SameEntryName(FWorldEntry, WorldState.CurrentWorldEntry)))
        return;
    // A world that shrank under the command is left alone.
    if (present) {
        if (FIndex >= world->ChildCount()) return;
        world->DeleteChildAt(FIndex);
    }
    const bool inserted = wanted && FIndex <= world->ChildCount();
    if (inserted) InsertChildAt(*world, FIndex, CloneNode(*wanted));
    if (FChanged) FChanged(FIndex, present, inserted ? wanted : nullptr);
}
