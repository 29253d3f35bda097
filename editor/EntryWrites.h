#pragma once
// The one door through which the editor changes the package: every page, event, item, world
// and library write and every delete goes through here, so that undo (and whatever else must
// see each change) meets them in one place. A write reads what the entry held before, skips
// itself when nothing would change, and hands the change to the recorder.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using TEntryBytes = std::optional<std::vector<uint8_t>>;

// One written entry: its bytes before and after (none: the entry did not exist, or was
// deleted).
struct TEntryChange {
    std::string Folder;
    std::string Name;
    TEntryBytes Before;
    TEntryBytes After;
};

// Receives every change made through the door (the form's undo stack). None by default.
using TEntryRecorder = std::function<void(TEntryChange change)>;
void SetEntryRecorder(TEntryRecorder recorder);

// Replaces (or creates) the entry with bytes. False when the entry held them already: then
// the package is not touched and nothing is recorded.
bool WritePackageEntry(const std::string& folder, const std::string& name,
                       const std::vector<uint8_t>& bytes);
// Deletes the entry; false when there was none.
bool DeletePackageEntry(const std::string& folder, const std::string& name);
// The entry's bytes, or none when the package lacks it.
TEntryBytes ReadPackageEntry(const std::string& folder, const std::string& name);

// Puts the entry into the state bytes describe (deleted when none) without recording it: how
// undo and redo take a change back and make it again.
void RestorePackageEntry(const std::string& folder, const std::string& name,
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
