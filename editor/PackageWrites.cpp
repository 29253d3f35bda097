/*
 * Keeps the editor's writes to the open package consistent with what it read. One static TWrites
 * holds the bytes last read of each entry, the writes that failed (pending), a read-only reason,
 * the conflict and stale hooks, and the background writer. A checked write waits for queued
 * writes, then, under the package's write hold, compares the stored bytes with the remembered ones
 * and either writes or asks the resolver. A queued write updates the remembered bytes at once and
 * leaves the compare to the writer. SettlePackageWrites turns the writer's refusals back into
 * checked writes on the main thread.
 */
#include "editor/PackageWrites.h"

#include "common/AtomicFile.h"
#include "common/Errors.h"
#include "common/Stream.h"
#include "editor/BackgroundWrites.h"
#include "editor/EntryWrites.h"
#include "engine/vengine.h"
#include "engine/vengineDocs.h"
#include "package/DataFile.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct TWrites {
    // What the editor read of each entry, by folded folder and name.
    std::map<std::string, TEntryBytes> Read;
    // At most one per folded key: KeepPending replaces an earlier pending write of the same entry.
    std::vector<TPendingEntry> Pending;
    // Non-empty text blocks every write and is the message the write raises with.
    std::string ReadOnly;
    TConflictResolver Resolver;
    std::function<void(const std::string&, const std::string&)> Stale;
    // Bound to one package file; Writer() replaces it when the open package's file name differs.
    std::unique_ptr<TBackgroundWriter> Writer;
    std::function<void()> WritesHook;
};

// One shared state for the whole editor, made on first use.
TWrites& Writes() {
    static TWrites writes;
    return writes;
}

std::string Key(const std::string& folder, const std::string& entry) {
    // Both parts are folded, so spellings that fold alike share one remembered read and one
    // pending slot.
    return FoldEntryName(folder) + '/' + FoldEntryName(entry);
}

TDataFile& Package() {
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    return *WorldState.Package;
}

// The writer of the open package, made when first needed.
TBackgroundWriter& Writer() {
    std::unique_ptr<TBackgroundWriter>& writer = Writes().Writer;
    // The old writer is destroyed before the new one is made, which, as ForgetPackageEntries
    // relies on, still delivers its queue to its own package.
    if (!writer || writer->Path() != Package().FileName()) {
        writer.reset();
        // The editor writes on every change: fast compression; "vrw pack" packs tighter.
        writer = std::make_unique<TBackgroundWriter>(Package().FileName(), TLhaEffort::Fast);
        // A new writer takes the hook that was set earlier, so SetPackageWritesHook may be called
        // before any write.
        writer->SetFinished(Writes().WritesHook);
    }
    return *writer;
}

TEntryBytes StoredBytes(TDataFile& package, const std::string& folder, const std::string& entry) {
    TMemoryStream bytes;
    // A negative read means the entry is absent and gives nullopt, which is distinct from an entry
    // that holds no bytes.
    if (package.ReadEntry(folder, entry, bytes) < 0) return std::nullopt;
    return bytes.AsString();
}

std::vector<TPendingEntry>::iterator FindPending(const std::string& folder,
                                                 const std::string& entry) {
    auto& pending = Writes().Pending;
    const std::string key = Key(folder, entry);
    // Linear scan comparing folded keys.
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (Key(it->Folder, it->Entry) == key) return it;
    }
    return pending.end();
}

void KeepPending(const std::string& folder, const std::string& entry, const std::string& bytes,
                 const std::string& reason) {
    auto it = FindPending(folder, entry);
    if (it == Writes().Pending.end())
        Writes().Pending.push_back({folder, entry, bytes, reason});
    else
        *it = {folder, entry, bytes, reason};
}

void DropPending(const std::string& folder, const std::string& entry) {
    auto it = FindPending(folder, entry);
    if (it != Writes().Pending.end()) Writes().Pending.erase(it);
}

// Raises when the package must not or cannot be written now.
void CheckWritable(TDataFile& package) {
    if (!Writes().ReadOnly.empty()) throw EInvalidOperation(Writes().ReadOnly);
    // Checked after the read-only reason, so a read-only package reports that reason first.
    if (PackageFileGone())
        throw EStreamError("Package \"" + package.FileName() +
                           "\" is gone: it was deleted or moved while it was open. Use File > "
                           "Save As to keep the game.");
}

// One attempt: writes when the package holds what was read; otherwise returns what it holds.
bool WriteIfUnchanged(const std::string& folder, const std::string& entry, const std::string& bytes,
                      TEntryBytes& before) {
    TDataFile& package = Package();
    // Held for the compare and the write together, so no other writer can slip in between them.
    TDataFile::THold hold(package, true);
    CheckWritable(package);
    before = StoredBytes(package, folder, entry);
    const auto read = Writes().Read.find(Key(folder, entry));
    // An entry that was never read is expected to be absent, so one that exists counts as changed
    // by another program.
    const TEntryBytes expected = read == Writes().Read.end() ? std::nullopt : read->second;
    // Accepts when the package holds what was read or already holds these bytes. Read "A", stored
    // "B", mine "C": refused, with before = "B". Stored "C": accepted, and nothing is written.
    if (before != expected && before != bytes) return false;
    if (before != bytes) {
        TMemoryStream source(bytes);
        package.WriteEntry(folder, entry, source);
    }
    return true;
}

TWriteResult WriteChecked(const std::string& folder, const std::string& entry,
                          const std::string& bytes) {
    // Queued writes land first, so the compare sees them rather than an older state.
    WaitForPackageWrites();
    for (;;) {
        TEntryBytes before;
        if (WriteIfUnchanged(folder, entry, bytes, before)) {
            Writes().Read[Key(folder, entry)] = bytes;
            // Undo gets a step only when the bytes really changed.
            if (before != bytes) RecordEntryChange({folder, entry, before, bytes});
            return TWriteResult::Written;
        }
        // The question is asked without the lock: other programs go on meanwhile.
        const TConflictChoice choice = Writes().Resolver
                                           ? Writes().Resolver({folder, entry, before, bytes})
                                           : TConflictChoice::Undecided;
        // Having no resolver counts as Undecided.
        if (choice == TConflictChoice::Undecided)
            throw EInvalidOperation("Package entry \"" + folder + "/" + entry +
                                    "\" was changed by another program since the editor read "
                                    "it. It is left as it is, and your version stays in the "
                                    "editor until it is saved.");
        // Either way the package's version is now the one the editor knows; keeping mine
        // writes over exactly that, and asks again if it changes once more.
        Writes().Read[Key(folder, entry)] = before;
        // KeepTheirs and SaveMineAsCopy both end here: the stale hook is told and the result is
        // TheirsKept. KeepMine loops to try again against before.
        if (choice != TConflictChoice::KeepMine) {
            if (Writes().Stale) Writes().Stale(folder, entry);
            return TWriteResult::TheirsKept;
        }
    }
}

} // namespace

void SetConflictResolver(TConflictResolver resolver) {
    Writes().Resolver = std::move(resolver);
}

void SetStaleEntryHook(std::function<void(const std::string&, const std::string&)> hook) {
    Writes().Stale = std::move(hook);
}

// A nullopt records the entry as read absent, so a later write expects it not to exist.
void RememberEntry(const std::string& folder, const std::string& entry, const TEntryBytes& bytes) {
    Writes().Read[Key(folder, entry)] = bytes;
}

TEntryBytes ReadEntryBytes(const std::string& folder, const std::string& entry) {
    // Waits first, so the bytes remembered include any queued write.
    WaitForPackageWrites();
    TEntryBytes bytes = StoredBytes(Package(), folder, entry);
    RememberEntry(folder, entry, bytes);
    return bytes;
}

void ForgetPackageEntries() {
    // What is still queued goes into the package it was meant for.
    Writes().Writer.reset();
    Writes().Read.clear();
    Writes().Pending.clear();
    Writes().ReadOnly.clear();
}

std::unique_ptr<TXMLNode> ReadEditedDocument(const std::string& folder, const std::string& entry,
                                             const std::string& topName, TXMLNode*& top) {
    const auto pending = FindPending(folder, entry);
    const TEntryBytes text =
        pending != Writes().Pending.end() ? pending->Bytes : ReadEntryBytes(folder, entry);
    if (!text) RaiseEntryError(folder, entry, "is missing");
    std::unique_ptr<TXMLNode> root;
    try {
        // Parse errors are raised again as entry errors that name the folder and entry.
        root = TXMLStringReader(*text).Parse();
    } catch (const EVrwError& e) {
        RaiseEntryError(folder, entry, e.what());
    }
    top = root->FindChild(topName);
    if (!top) RaiseEntryError(folder, entry, "element \"" + topName + "\" is missing");
    return root;
}

TWriteResult WritePackageEntry(const std::string& folder, const std::string& entry,
                               const std::string& bytes) {
    TWriteResult result;
    try {
        // Any exception, including an Undecided conflict, leaves the bytes pending with its
        // message before it propagates.
        result = WriteChecked(folder, entry, bytes);
    } catch (const std::exception& e) {
        KeepPending(folder, entry, bytes, e.what());
        throw;
    }
    // Reached on both Written and TheirsKept: either way nothing of this entry is left pending.
    DropPending(folder, entry);
    return result;
}

void QueuePackageEntry(const std::string& folder, const std::string& entry, std::string bytes) {
    QueuePackageEntry(folder, entry, TEntryBytes(std::move(bytes)));
}

void QueuePackageEntry(const std::string& folder, const std::string& entry,
                       const TEntryBytes& bytes) {
    // A nullopt queues nothing and leaves any pending write of the entry as it is.
    if (!bytes) return;
    const auto read = Writes().Read.find(Key(folder, entry));
    // Never read, so there are no remembered bytes for the writer to check against; the entry is
    // written now instead.
    if (read == Writes().Read.end()) {
        WritePackageEntry(folder, entry, *bytes);
        return;
    }
    try {
        // Checked here so a read-only or vanished package raises at once instead of only later on
        // the writer thread; a failure keeps the bytes pending.
        CheckWritable(Package());
    } catch (const std::exception& e) {
        KeepPending(folder, entry, *bytes, e.what());
        throw;
    }
    DropPending(folder, entry);
    // The same bytes as remembered: nothing is queued or recorded, though a pending write of the
    // entry was already dropped above.
    if (read->second == bytes) return;
    // Megabytes each: what was read, undo's step and the writer share the one copy.
    TEntryChange change{folder, entry, std::exchange(read->second, bytes), bytes};
    Writer().Queue({folder, entry, change.Before, bytes.Shared()});
    RecordEntryChange(std::move(change));
}

void WaitForPackageWrites() {
    if (Writes().Writer) Writes().Writer->Wait();
}

bool PackageWritesQueued() {
    return Writes().Writer && Writes().Writer->Busy();
}

void DrainPackageWrites() {
    if (!Writes().Writer) return;
    Writes().Writer->Wait();
    SettlePackageWrites();
}

void SettlePackageWrites() {
    TBackgroundWriter* writer = Writes().Writer.get();
    if (!writer) return;
    // Empty means every queued write went through, and this common case returns without waiting.
    std::vector<TWriteOutcome> outcomes = writer->TakeOutcomes();
    if (outcomes.empty()) return;
    // The writes queued after a refused one are decided with it.
    writer->Wait();
    for (TWriteOutcome& later : writer->TakeOutcomes()) outcomes.push_back(std::move(later));
    // One decision per entry: about the latest bytes, against what the package held before
    // the first refused write.
    std::vector<TWriteOutcome> entries;
    // Outcomes for one key merge into the first: its Expected stays, while later Bytes, Conflict
    // and Error replace the earlier ones.
    for (TWriteOutcome& o : outcomes) {
        auto same = std::find_if(entries.begin(), entries.end(), [&](const TWriteOutcome& e) {
            return Key(e.Write.Folder, e.Write.Entry) == Key(o.Write.Folder, o.Write.Entry);
        });
        if (same == entries.end()) {
            entries.push_back(std::move(o));
        } else {
            same->Write.Bytes = std::move(o.Write.Bytes);
            same->Conflict = o.Conflict;
            same->Error = std::move(o.Error);
        }
    }
    std::string failure;
    for (const TWriteOutcome& o : entries) {
        const TQueuedWrite& w = o.Write;
        // Remembered as what the package held before the first refused write, so the checked write
        // below compares against that state.
        Writes().Read[Key(w.Folder, w.Entry)] = w.Expected;
        // Not a conflict means the write failed: the bytes stay pending, and the first error is
        // kept for the raise.
        if (!o.Conflict) {
            KeepPending(w.Folder, w.Entry, *w.Bytes, o.Error);
            if (failure.empty()) failure = o.Error;
            continue;
        }
        try {
            // Undo holds this change since it was queued.
            TEntryCapture recorded;
            WritePackageEntry(w.Folder, w.Entry, *w.Bytes);
        } catch (const std::exception& e) {
            if (failure.empty()) failure = e.what();
        }
    }
    // Raised only after every entry was tried, carrying the first failure's text alone.
    if (!failure.empty()) throw EInvalidOperation(failure);
}

void SetPackageWritesHook(std::function<void()> hook) {
    Writes().WritesHook = hook;
    // Also applied to the live writer, so a hook change takes effect without making a new writer.
    if (Writes().Writer) Writes().Writer->SetFinished(std::move(hook));
}

bool DeletePackageEntry(const std::string& folder, const std::string& entry) {
    TDataFile& package = Package();
    WaitForPackageWrites();
    TEntryBytes before;
    {
        // The scope releases the hold before the bookkeeping and the undo record below.
        TDataFile::THold hold(package, true);
        CheckWritable(package);
        before = StoredBytes(package, folder, entry);
        if (before) package.DeleteEntry(folder, entry);
    }
    DropPending(folder, entry);
    // Remembered as absent, so writing the name again later is not taken for a conflict.
    RememberEntry(folder, entry, std::nullopt);
    if (before) RecordEntryChange({folder, entry, before, std::nullopt});
    return before.has_value();
}

void SetPackageReadOnly(const std::string& reason) {
    Writes().ReadOnly = reason;
}

const std::string& PackageReadOnlyReason() {
    return Writes().ReadOnly;
}

std::string PackageDamage() {
    try {
        struct stat st {};
        // A failed fstat reports no damage rather than an error.
        if (::fstat(Package().Handle(), &st) != 0) return "";
        for (const TEntryInfo& e : Package().Entries()) {
            // An entry with a negative unpacked size, or whose header and stored bytes at its
            // offset run past the file's size, counts as cut short; the first such entry is
            // reported.
            if (e.UnpackedSize < 0 || e.Offset + EntryHeaderSize + e.StoredSize > st.st_size)
                return "Damaged package \"" + Package().FileName() + "\": its last entry \"" +
                       e.Folder + "/" + e.Name + "\" is cut short; \"vrw repair\" drops it.";
        }
    } catch (const std::exception& e) {
        // Any error while reading the entry list becomes the damage message itself.
        return e.what();
    }
    return "";
}

bool PackageFileGone() {
    // With no package open, nothing counts as gone.
    if (!WorldState.Package) return false;
    struct stat mine {
    }, there{};
    // A descriptor that no longer answers fstat counts as gone.
    if (::fstat(WorldState.Package->Handle(), &mine) != 0) return true;
    // A tool that rebuilds a package renames the new file over it: that one is followed.
    return ::stat(WorldState.Package->FileName().c_str(), &there) != 0;
}

const std::vector<TPendingEntry>& PendingEntries() {
    return Writes().Pending;
}

bool WritePendingEntries() {
    // A copy: each write changes the list.
    const std::vector<TPendingEntry> pending = Writes().Pending;
    for (const TPendingEntry& p : pending) {
        try {
            WritePackageEntry(p.Folder, p.Entry, p.Bytes);
        } catch (const std::exception&) {
            // Kept with its reason; the others are still tried.
        }
    }
    // True only when every write in the copy succeeded, since each success drops its entry from
    // the list.
    return Writes().Pending.empty();
}

void DiscardPendingEntries() {
    Writes().Pending.clear();
}

void SavePackageCopy(const std::string& path, const std::vector<TPendingEntry>& extra) {
    TDataFile& package = Package();
    // A queued write that failed is pending afterwards, and the copy takes it.
    WaitForPackageWrites();
    try {
        // Its errors are swallowed: whatever failed is pending now and goes into the copy below.
        SettlePackageWrites();
    } catch (const std::exception&) {
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // When equivalent fails, for example for a path that does not exist yet, ec is set and the
    // result is false, so the copy goes ahead.
    if (fs::equivalent(path, package.FileName(), ec))
        throw EInvalidOperation("\"" + path + "\" is the package open now: choose another file.");
    {
        TAtomicFile copy(path);
        // Under the read lock the file holds no half-done write of another program.
        TDataFile::THold hold(package, false);
        // Copied in 64 KiB chunks read by position, which leaves the descriptor's file offset
        // untouched.
        std::vector<char> buffer(1 << 16);
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(package.Handle(), buffer.data(), buffer.size(), at);
            // A read interrupted by a signal is retried at the same offset.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                throw EStreamError("Stream read error: " + std::string(std::strerror(errno)));
            if (n == 0) break;
            copy.Write(buffer.data(), n);
            at += n;
        }
        // Committed only after the whole file has been copied.
        copy.Commit();
    }
    TDataFile target(path);
    // Pending writes first and extra last, so extra wins for an entry that both hold.
    std::vector<TPendingEntry> entries = Writes().Pending;
    entries.insert(entries.end(), extra.begin(), extra.end());
    for (const TPendingEntry& p : entries) {
        TMemoryStream source(p.Bytes);
        target.WriteEntry(p.Folder, p.Entry, source);
    }
}
