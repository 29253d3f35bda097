#pragma once
// Undo's view of the editor's writes. Every page, event, item, world and library write and
// every delete goes through WritePackageEntry / DeletePackageEntry (PackageWrites), which check
// the entry against what the editor read; each change they make is handed to the recorder
// here, so undo meets them all in one place.
#include "editor/PackageWrites.h"

#include <functional>
#include <string>
#include <vector>

// One written entry: its bytes before and after (none: the entry did not exist, or was
// deleted).
struct TEntryChange {
    std::string Folder;
    std::string Name;
    TEntryBytes Before;
    TEntryBytes After;
};

// Receives every change made through the writes (the form's undo stack). None by default.
using TEntryRecorder = std::function<void(TEntryChange change)>;
void SetEntryRecorder(TEntryRecorder recorder);
// Hands a change to the capture or the recorder; the writes call it after each change.
void RecordEntryChange(TEntryChange change);

// The entry's bytes, or none when the package lacks it (not remembered as read).
TEntryBytes ReadPackageEntry(const std::string& folder, const std::string& name);

// Puts the entry into the state bytes describe (deleted when none) without recording it: how
// undo and redo take a change back and make it again. It is a write like any other: checked
// against what the editor read, and remembered as read afterwards.
void RestorePackageEntry(const std::string& folder, const std::string& name,
                         const TEntryBytes& bytes);

// The same for an entry written behind (QueuePackageEntry): the scene's world, which undo
// puts back on the main thread in the time of a copy.
void RestorePackageEntryBehind(const std::string& folder, const std::string& name,
                               const TEntryBytes& bytes);

// While one lives, changes go to it instead of the recorder: a command that already holds
// what it changed (a scene object's edit) takes the entry's change into itself.
class TEntryCapture {
public:
    TEntryCapture();
    ~TEntryCapture();
    TEntryCapture(const TEntryCapture&) = delete;
    TEntryCapture& operator=(const TEntryCapture&) = delete;
    std::vector<TEntryChange> Changes;

private:
    TEntryCapture* FOuter;
};
