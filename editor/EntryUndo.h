#pragma once
// Undo for everything the editor writes into the package: one command per written entry,
// holding its bytes before and after. Undo puts the old bytes back (or deletes an entry that
// was new), redo the new ones; then the form reads the entry again where it shows it.
#include "editor/EntryWrites.h"

#include <QUndoCommand>

#include <functional>
#include <string>

using TEntryRestored = std::function<void(const std::string& folder, const std::string& name)>;

class TEntryCommand : public QUndoCommand {
public:
    // The change is already made when the command is made: its first redo does nothing.
    TEntryCommand(TEntryChange change, TEntryRestored restored);
    void undo() override;
    void redo() override;

private:
    TEntryChange FChange;
    TEntryRestored FRestored;
    bool FDone = true;
};

// What the Edit menu calls a change: "Add items/3.xml", "Delete ...", "Change ...".
QString EntryChangeText(const TEntryChange& change);
