/*
 * Wraps one recorded entry change as a Qt undo command: undo writes the before bytes back, redo
 * the after bytes, and each then calls the restored callback so the form can read that entry
 * again.
 */
#include "editor/EntryUndo.h"

TEntryCommand::TEntryCommand(TEntryChange change, TEntryRestored restored)
    : QUndoCommand(EntryChangeText(change)), FChange(std::move(change)),
      FRestored(std::move(restored)) {}

void TEntryCommand::undo() {
    RestorePackageEntry(FChange.Folder, FChange.Name, FChange.Before);
    // Cleared so that the next redo writes the after bytes again instead of skipping.
    FDone = false;
    if (FRestored) FRestored(FChange.Folder, FChange.Name);
}

void TEntryCommand::redo() {
    if (FDone) return; // pushed after the change was made
    RestorePackageEntry(FChange.Folder, FChange.Name, FChange.After);
    FDone = true;
    if (FRestored) FRestored(FChange.Folder, FChange.Name);
}

QString EntryChangeText(const TEntryChange& change) {
    const char* verb = !change.Before ? "Add " : !change.After ? "Delete " : "Change ";
    return QString(verb) + QString::fromStdString(change.Folder + "/" + change.Name);
}
