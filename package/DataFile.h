#pragma once
// The package store: a game is one file holding a flat sequence of entries, each an 80-byte
// header (magic, folder, name, payload size) followed by the LZH-compressed payload.
#include "common/Stream.h"
#include "package/lha.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

constexpr int32_t EntryMagic = 274;
constexpr int EntryHeaderSize = 80;
constexpr int EntryNameSize = 36;
constexpr int EntryFolderOffset = 4;
constexpr int EntryNameOffset = 40;
constexpr int EntrySizeOffset = 76;

struct TEntryHeader {
    int32_t Magic = EntryMagic;
    std::string Folder;
    std::string Name;
    int32_t Size = 0;
};

// One record of a package as the tools list it.
struct TEntryInfo {
    std::string Folder;
    std::string Name;
    int64_t Offset = 0;        // of the header
    int32_t StoredSize = 0;    // payload bytes, length prefix included
    int64_t UnpackedSize = -1; // the payload's length prefix; -1 when the payload is cut short
};

// How the store compares folder and entry names: whole, without regard to letter case
// (ASCII and Latin-1 letters). FoldEntryName gives the form two equal names share.
std::string FoldEntryName(std::string name);
bool SameEntryName(const std::string& a, const std::string& b);

// Writes one record (header and payload) at the stream's position.
void WriteEntryRecord(TStream& out, const std::string& folder, const std::string& name,
                      int32_t size, const void* buffer);

// The most an entry of a folder may hold unpacked. The store refuses to read (and to write)
// anything larger before allocating for it, so that a few hostile bytes cannot ask for
// gigabytes. Documents: 32 MiB, over ten times a world of 10,000 items; images: a 32-bit image
// at the largest texture side (8192) with room for its headers; meshes, sounds and anything
// else: 64 MiB (over six minutes of CD-quality stereo sound).
int64_t EntrySizeLimit(const std::string& folder);
// The largest of those limits: the most any entry can hold.
int64_t MaxEntrySize();

// The entry the last read of any store on this thread was for ("folder/name"), so that a
// program that runs out of memory while parsing can say what it was reading.
const std::string& EntryBeingRead();
// What a program entry says when memory ran out: "Out of memory while reading package entry
// "worlds/world1.xml"." (or just "Out of memory." before any entry was read).
std::string OutOfMemoryMessage();

// The system calls (locks, status look-ups, reads) this program's stores have made on their
// packages so far: what playing a frame costs in file access, for tests and benchmarks.
uint64_t PackageSystemCalls();

// How this program's reads wait while another program writes the package. By default a read
// gives up after PackageLockSeconds, as a write does. A program that must not end because a
// writer is slow (the player) sets a waiter: while a read waits, Waiting is called about ten
// times a second with the seconds waited so far, and the read waits for as long as it returns
// true (when it returns false, the read raises EStreamError); Done says the wait is over.
class TPackageWaiter {
public:
    virtual ~TPackageWaiter() = default;
    virtual bool Waiting(double seconds) = 0;
    virtual void Done() = 0;
};
// nullptr goes back to the default. The waiter serves the reads of the calling thread.
void SetPackageReadWaiter(TPackageWaiter* waiter);

// One entry of a package built in one pass: its content before compression.
struct TPackageEntry {
    std::string Folder;
    std::string Name;
    std::vector<uint8_t> Data;
};

// Builds a whole new package one entry at a time, so that only one entry's content is held
// in memory. Entries are compressed and stored in the order given. Raises EInvalidOperation for
// a name the format cannot hold (empty, over 36 characters), content over the folder's limit,
// or two entries that are one to the store (same folder and name, letter case ignored), of
// which only the first could ever be read.
class TPackageBuilder {
public:
    // Writes into out; with a path, into a file beside it that Commit renames into place.
    explicit TPackageBuilder(TStream& out);
    explicit TPackageBuilder(const std::string& path);
    ~TPackageBuilder();
    TPackageBuilder(const TPackageBuilder&) = delete;
    TPackageBuilder& operator=(const TPackageBuilder&) = delete;

    void Add(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data);
    void Commit();

private:
    class TFileTarget;
    std::unique_ptr<TFileTarget> File;
    TStream* Out;
    std::set<std::string> Seen;
};

// A whole new package in memory, built as TPackageBuilder does.
std::vector<uint8_t> BuildPackage(const std::vector<TPackageEntry>& entries);
// Writes the package beside path and renames it into place.
void WritePackageFile(const std::string& path, const std::vector<TPackageEntry>& entries);

// Every write and delete changes the package in place, from the first changed record to the
// end, after saving those bytes in an undo journal beside it: a crash at any moment leaves a
// package whose every entry holds its old or its new content, and replacing the last entry
// (as the editor does on every save after the first) costs time in proportion to that entry.
// The file itself is never replaced, so links, owner and mode stay as they were.
//
// An advisory lock (flock) on the package covers every operation: shared for reading,
// exclusive for writing, so that two writers (the editor and vrw, say) never lose each
// other's updates and a reader never sees a write half done. A second writer waits up to
// PackageLockSeconds. The store keeps an index of the records for as long as the file is
// unchanged and rebuilds it when it changes.
class TDataFile {
    class TLock;

public:
    // Opens the package at path for reading and writing, or creates it empty when no file of
    // that name exists.
    explicit TDataFile(const std::string& path);
    ~TDataFile();
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;

    const std::string& FileName() const { return Path; }

    bool FindEntry(const std::string& folder, const std::string& name, TEntryHeader& header);
    bool EntryExists(const std::string& folder, const std::string& name);
    void ListEntries(const std::string& folder, std::vector<std::string>& list);
    int32_t ReadEntry(const std::string& folder, const std::string& name, TStream& destination);
    int32_t WriteEntry(const std::string& folder, const std::string& name, TStream& source);
    // WriteEntry for a tool that names the entry exactly: raises EInvalidOperation, changing
    // nothing, where the package holds the name under another letter case or more than once,
    // as then the write would leave reads finding another entry than the one written.
    int32_t AddEntry(const std::string& folder, const std::string& name, TStream& source);
    int32_t WriteRawEntry(const std::string& folder, const std::string& name, int32_t size,
                          const void* buffer);
    void DeleteEntry(const std::string& folder, const std::string& name);

    // Holds the package's lock (exclusive for a write) across several operations of this
    // store, so that a read and the write that depends on it see no other writer in between.
    class THold {
    public:
        THold(TDataFile& file, bool write);
        ~THold();
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        std::unique_ptr<TLock> Lock;
    };
    // The file this store has open: a path that names another file now (or none) means the
    // package was replaced, moved or deleted since.
    int Handle() const { return File ? File->Handle() : -1; }
    bool IsWritable() const { return Writable; }
    // A number that changes whenever the package's content changes, through this store or
    // any other program, and that no other store of this program gives: what a cache of
    // parsed entries is kept against. Checking costs one lock and a few status look-ups.
    uint64_t Version();
    // How hard WriteEntry, AddEntry and the record writes compress: Best unless a program that
    // writes on every change (the editor) asks for Fast.
    void SetCompressionEffort(TLhaEffort effort) { Effort = effort; }
    TLhaEffort CompressionEffort() const { return Effort; }

    // Every record in file order, whatever its folder.
    std::vector<TEntryInfo> Entries();
    // Reads one record found by Entries(), also one that a same-named earlier entry hides.
    // Same result and errors as ReadEntry.
    int32_t ReadRecord(const TEntryInfo& entry, TStream& destination);

    // Drops what stops every write: a last record cut short, or bytes from the first one that
    // is not a record to the end. Returns one line per thing dropped (none when the package
    // is whole). A file whose first record is not whole is left as it is and raises: it is no
    // package, or nothing of it could be kept.
    std::vector<std::string> Repair();

private:
    struct TRecord {
        TEntryHeader Header;
        int64_t Offset = 0; // of the header
        int64_t End() const { return Offset + EntryHeaderSize + int64_t(Header.Size); }
    };
    struct TNewRecord {
        uint8_t Header[EntryHeaderSize];
        std::string Folder;
        std::string Name;
        const void* Payload = nullptr;
        int32_t Size = 0;
        bool ExactName = false; // see AddEntry
    };

    void Open();
    // Locks the package, follows a replaced file, rolls back a dead writer's change and
    // brings the index up to date.
    void Prepare(bool write);
    void LockForOperation(bool write);
    void BuildIndex();
    // The first record that matches, as the scan in file order finds it; raises the error
    // that stopped the index when the scan would have met it first.
    const TRecord* Find(const std::string& folder, const std::string& name);
    void RaiseStop() const;
    std::string NotAPackageMessage() const;
    void CheckOneSpelling(const std::string& folder, const std::string& name) const;
    int32_t Store(const std::string& folder, const std::string& name, TStream& source,
                  bool exactName);
    void CheckWritable();
    int32_t ReadPayload(const TEntryHeader& header, int64_t offset, TStream& destination);
    // Removes the first match of (folder, name) and appends record (when given), in place.
    void Change(const std::string& folder, const std::string& name, const TNewRecord* record);

    std::string Path;
    std::string RealPath; // the file itself, where Path is a link
    std::string JournalPath; // beside RealPath, named after the file's inode
    std::unique_ptr<TFileStream> File;
    bool Writable = false;
    TLhaEffort Effort = TLhaEffort::Best;
    std::string OpenProblem; // why the file could only be opened for reading
    int LockDepth = 0;

    std::vector<TRecord> Records;
    std::unordered_map<std::string, size_t> FirstByKey;    // folded folder + 0 + folded name
    std::unordered_map<std::string, size_t> FirstByFolder; // folded folder
    int64_t Length = 0;       // of the file when indexed
    int64_t WholeEnd = 0;     // end of the last record that is wholly present
    bool LastCutShort = false;
    int64_t StopOffset = -1;  // a header that is not a record, or -1
    bool StopIsFormat = true; // bad magic; otherwise a negative size
    std::string StopMessage;
    struct stat Seen {};
    bool Indexed = false;
    uint64_t Generation = 0; // see Version
};
