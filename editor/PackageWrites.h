#pragma once
// The one road by which the editor changes entries of the open package. The editor keeps
// documents in memory and writes them back whole, so a write must not silently undo what
// another writer (a second program, "vrw add") stored meanwhile: the editor remembers the
// bytes of each entry as it read them and, under the package's write lock, writes only over
// those bytes. When the entry changed, the author chooses (through the resolver the window
// sets) whose version stays.
//
// A write that fails (read-only package, full disk, package gone) keeps its bytes here as
// pending: the edit stays in the editor until a later write stores it or the author throws
// it away.
#include "editor/EntryBytes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TXMLNode;


struct TEntryConflict {
    std::string Folder;
    std::string Entry;
    TEntryBytes Theirs; // what the package holds now
    std::string Mine;
};
// Undecided leaves the entry as it is and the editor's version pending.
enum class TConflictChoice { KeepTheirs, KeepMine, SaveMineAsCopy, Undecided };
using TConflictResolver = std::function<TConflictChoice(const TEntryConflict&)>;
// Without a resolver a changed entry is never overwritten: the write raises.
void SetConflictResolver(TConflictResolver resolver);

// Called when the author kept the package's version of an entry the editor was writing: its
// copy in the editor is stale and is to be read again.
void SetStaleEntryHook(
    std::function<void(const std::string& folder, const std::string& entry)> hook);

// The entry's bytes as the editor read them; ReadEntryBytes reads and remembers them at once.
void RememberEntry(const std::string& folder, const std::string& entry, const TEntryBytes& bytes);
TEntryBytes ReadEntryBytes(const std::string& folder, const std::string& entry);
// Another package: nothing read, nothing pending.
void ForgetPackageEntries();

// Reads a document of the open package for editing: the pending version when a write of it
// failed, else the package's (remembered). Returns the root; top is its first child topName.
// Raises EGameDataError naming the entry when it is missing or is no such document.
std::unique_ptr<TXMLNode> ReadEditedDocument(const std::string& folder, const std::string& entry,
                                             const std::string& topName, TXMLNode*& top);

enum class TWriteResult {
    Written,
    TheirsKept, // the package's version stays: the editor's copy of the entry is stale
};
// Every change these two make is handed to RecordEntryChange (EntryWrites), for undo.
// Writes bytes as the entry (replacing it) when the package holds what the editor read of it
// (nothing, for an entry it never read). Raises when the package cannot be written; the bytes
// then stay pending.
TWriteResult WritePackageEntry(const std::string& folder, const std::string& entry,
                               const std::string& bytes);
// The large documents rewritten on every change (the scene's world) are written behind: the
// change counts as made at once (recorded for undo, remembered as what the package holds) and
// the writer thread compresses and stores it, checked as WritePackageEntry checks; of writes
// of one entry still waiting only the latest is made. Raises at once when the package must
// not be written (the bytes then stay pending). An entry the editor never read is written at
// once, as by WritePackageEntry.
void QueuePackageEntry(const std::string& folder, const std::string& entry, std::string bytes);
// The same without a copy; none queues nothing.
void QueuePackageEntry(const std::string& folder, const std::string& entry,
                       const TEntryBytes& bytes);
// Whether queued writes are still waiting or being made.
bool PackageWritesQueued();
// Waits until every queued write is made (or handed back): reads and checked writes of the
// package come after them.
void WaitForPackageWrites();
// Waits until every queued write is made, then settles what the writer could not write (see
// SettlePackageWrites). The player, a copy of the package and another package see the queued
// writes only after this.
void DrainPackageWrites();
// Settles what the writer handed back, on the main thread: an entry that changed meanwhile
// asks the resolver as WritePackageEntry does; a failed write keeps its bytes pending and
// raises. Returns at once when nothing was handed back.
void SettlePackageWrites();
// Called on the writer thread after each write it finished: the window schedules
// SettlePackageWrites on its own thread.
void SetPackageWritesHook(std::function<void()> hook);

// Deletes the entry (an explicit command: not checked against what was read); false when there
// was none.
bool DeletePackageEntry(const std::string& folder, const std::string& entry);

// Why the package must not be written (empty: it may be). Writes raise with this text while
// it is set.
void SetPackageReadOnly(const std::string& reason);
const std::string& PackageReadOnlyReason();
// What is wrong with the records of the open package (empty when nothing): a damaged package
// can be read up to its damage but not written.
std::string PackageDamage();
// Whether the open package's path still names the file the editor has open.
bool PackageFileGone();

struct TPendingEntry {
    std::string Folder;
    std::string Entry;
    std::string Bytes;
    std::string Reason; // why it could not be written
};
const std::vector<TPendingEntry>& PendingEntries();
// Tries every pending write again; true when none is left. Errors stay with their entries.
bool WritePendingEntries();
void DiscardPendingEntries();

// Writes the whole game as it stands in the editor (the package and the pending writes, and
// extra when given, last) to a new file at path, never the open package itself.
void SavePackageCopy(const std::string& path, const std::vector<TPendingEntry>& extra = {});
