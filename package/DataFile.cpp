/*
 * Reads, indexes and rewrites a package: a flat run of records, each an 80-byte header (magic
 * number, 36-byte folder field, 36-byte name field, stored size) followed by that many bytes of
 * LHA-packed payload. TPackageBuilder writes a whole new package front to back, and TDataFile
 * serves reads and in-place changes on an existing file. Every TDataFile operation takes a TLock;
 * the outermost one flocks the file, follows a file renamed over the path, undoes a journal a dead
 * writer left, and rescans when the file's stat changed. Lookups ignore letter case, and the first
 * record with a key is the one read.
 */
#include "package/DataFile.h"

#include "common/AtomicFile.h"
#include "common/ByteOrder.h"
#include "common/Errors.h"
#include "package/PackageJournal.h"
#include "package/lha.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Header integers are little-endian; the cast keeps the bit pattern, so stored bytes FF FF FF FF
// read as -1, which BuildIndex stops at as a negative size.
int32_t GetInt32(const uint8_t* p) {
    return static_cast<int32_t>(GetLE32(p));
}

void PutInt32(uint8_t* p, int32_t value) {
    SetLE32(p, static_cast<uint32_t>(value));
}

// A name field holds the characters up to the first zero byte, all 36 when there is none.
std::string GetName(const uint8_t* field) {
    size_t n = 0;
    while (n < EntryNameSize && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

std::string EntryLabel(const std::string& folder, const std::string& name) {
    return "\"" + folder + "/" + name + "\"";
}

// A name may fill all 36 bytes of its field (GetName then reads it without a terminator), but a
// zero byte inside it would cut it short on reading. Empty names pass here; Add refuses them
// itself.
void CheckNameForWriting(const std::string& what, const std::string& name) {
    if (name.size() > EntryNameSize)
        throw EInvalidOperation(what + " name longer than 36 characters: \"" + name + "\"");
    if (name.find('\0') != std::string::npos)
        throw EInvalidOperation(what + " name holds a zero byte: \"" + name + "\"");
}

std::string SystemReason() {
    return std::strerror(errno);
}

constexpr int64_t MiB = 1 << 20;
// A side of the largest texture the kit accepts, in pixels.
constexpr int64_t LargestImageSide = 8192;
// More records than any game holds; the index of a hostile package stays within memory.
constexpr size_t MaxRecords = 1000000;

// Each thread's own: a store may read on a worker thread while the program reads on its own.
thread_local std::string ProgramEntryBeingRead;
// Versions are drawn from one sequence, so that two stores never give the same one.
std::atomic<uint64_t> LastGeneration = 0;
// The thread's that set it: a waiter such as the player's handles its window's events, which
// only that thread may do.
thread_local TPackageWaiter* ReadWaiter = nullptr;

// The zero byte between the folded halves keeps folder "ab" with name "c" apart from folder "a"
// with name "bc"; names written here cannot hold a zero byte.
std::string EntryKey(const std::string& folder, const std::string& name) {
    return FoldEntryName(folder) + '\0' + FoldEntryName(name);
}

// Same inode on the same device, with the same size and both timestamps to the nanosecond: a match
// means the index built from this state can be reused without a rescan.
bool SameFileState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Gives the file a modification time later than the one it had, even within one tick of the
// file system's clock, so that every other store sees that it changed.
void MarkChanged(int fd, const struct stat& before) {
    // If the clock does not run past the old mtime, the old mtime plus 1 ns is used, e.g.
    // 10.999999999 becomes 11.000000000 once the carry is taken. UTIME_OMIT leaves the access time
    // alone, and a failing futimens is ignored.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec& was = before.st_mtim;
    if (now.tv_sec < was.tv_sec || (now.tv_sec == was.tv_sec && now.tv_nsec <= was.tv_nsec)) {
        now = was;
        if (++now.tv_nsec == 1000000000) {
            now.tv_nsec = 0;
            ++now.tv_sec;
        }
    }
    const timespec times[2] = {{0, UTIME_OMIT}, now};
    (void)::futimens(fd, times);
}

// Names are checked before the buffer is touched; the memset zero-fills it so a short name ends
// with a zero byte and unused bytes are always zero.
void MakeHeader(uint8_t* raw, const std::string& folder, const std::string& name, int32_t size) {
    CheckNameForWriting("Folder", folder);
    CheckNameForWriting("Entry", name);
    if (size < 0) throw EInvalidOperation("Negative entry size for " + EntryLabel(folder, name));
    std::memset(raw, 0, EntryHeaderSize);
    PutInt32(raw, EntryMagic);
    std::memcpy(raw + EntryFolderOffset, folder.data(), folder.size());
    std::memcpy(raw + EntryNameOffset, name.data(), name.size());
    PutInt32(raw + EntrySizeOffset, size);
}

// Checked on the unpacked size, before any compression work is spent on content that would be
// refused.
void CheckContentSize(const std::string& folder, const std::string& name, int64_t size) {
    const int64_t limit = EntrySizeLimit(folder);
    if (size > limit)
        throw EInvalidOperation("Entry " + EntryLabel(folder, name) + " is too large: " +
                                std::to_string(size) + " bytes, more than the " +
                                std::to_string(limit) + " bytes an entry of folder \"" + folder +
                                "\" may hold.");
}

std::vector<uint8_t> Compress(const std::string& folder, const std::string& name,
                              const uint8_t* data, size_t size) {
    CheckContentSize(folder, name, static_cast<int64_t>(size));
    std::vector<uint8_t> packed = LhaCompress(data, size);
    // The stored size goes into a signed 32-bit header field, so a packed payload above 2147483647
    // bytes cannot be written.
    if (packed.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EInvalidOperation("Entry " + EntryLabel(folder, name) +
                                " is too large for a package.");
    return packed;
}

} // namespace

// Document folders get 32 MiB, image folders the image limit, every other folder 64 MiB; the match
// ignores case, so "XML" and "Gui" count too.
int64_t EntrySizeLimit(const std::string& folder) {
    for (const char* documents : {"xml", "worlds", "items", "events"})
        if (SameEntryName(folder, documents)) return 32 * MiB;
    for (const char* images : {"textures", "gui"})
        if (SameEntryName(folder, images)) return MaxEntrySize();
    return 64 * MiB;
}

// 8192 * 8192 * 4 bytes plus 1 MiB, i.e. 268435456 + 1048576 = 269484032 bytes.
int64_t MaxEntrySize() {
    return LargestImageSide * LargestImageSide * 4 + MiB;
}

// Per thread; passing nullptr makes this thread's reads block on the lock with no callback.
void SetPackageReadWaiter(TPackageWaiter* waiter) {
    ReadWaiter = waiter;
}

const std::string& EntryBeingRead() {
    return ProgramEntryBeingRead;
}

// Names the last entry this thread began to read in ReadPayload, when there was one.
std::string OutOfMemoryMessage() {
    if (ProgramEntryBeingRead.empty()) return "Out of memory.";
    return "Out of memory while reading package entry \"" + ProgramEntryBeingRead + "\".";
}

// Folder and entry names are 8-bit text compared without regard to case; the letters of
// Latin-1 fold as well as ASCII's.
std::string FoldEntryName(std::string name) {
    // Adds 32 to A to Z and to 0xC0 to 0xDE except 0xD7, e.g. 0xC9 becomes 0xE9; lower-case
    // letters and 0xDF stay as they are, and every byte keeps its place, so lengths never change.
    for (char& ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            ch = static_cast<char>(c + 32);
    }
    return name;
}

// Folding never changes length, so unequal sizes answer false without folding.
bool SameEntryName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && FoldEntryName(a) == FoldEntryName(b);
}

// The buffer is written as given, without compression; size must be the buffer's byte count.
void WriteEntryRecord(TStream& out, const std::string& folder, const std::string& name,
                      int32_t size, const void* buffer) {
    uint8_t raw[EntryHeaderSize];
    MakeHeader(raw, folder, name, size);
    out.WriteBuffer(raw, EntryHeaderSize);
    out.WriteBuffer(buffer, size);
}

class TPackageBuilder::TFileTarget {
public:
    // Members are built in declaration order, so Atomic exists before Stream takes its handle.
    explicit TFileTarget(const std::string& path) : Atomic(path), Stream(Atomic.Handle()) {}
    TAtomicFile Atomic;
    TFileStream Stream;
};

TPackageBuilder::TPackageBuilder(TStream& out) : Out(&out) {}

TPackageBuilder::TPackageBuilder(const std::string& path)
    : File(std::make_unique<TFileTarget>(path)), Out(&File->Stream) {}

TPackageBuilder::~TPackageBuilder() = default;

// Seen holds the folded key of every entry added so far, so adding "Items/A.xml" after
// "items/a.xml" throws before anything is written.
void TPackageBuilder::Add(const std::string& folder, const std::string& name,
                          const std::vector<uint8_t>& data) {
    const std::string where = EntryLabel(folder, name);
    if (folder.empty() || name.empty())
        throw EInvalidOperation("Entry " + where + ": names are 1 to 36 characters");
    if (!Seen.insert(EntryKey(folder, name)).second)
        throw EInvalidOperation("Entry " + where +
                                " is there twice (entry names ignore letter case)");
    std::vector<uint8_t> packed = Compress(folder, name, data.data(), data.size());
    WriteEntryRecord(*Out, folder, name, static_cast<int32_t>(packed.size()), packed.data());
}

// A builder over a caller's stream has nothing to commit.
void TPackageBuilder::Commit() {
    if (File) File->Atomic.Commit();
}

// The builder writes into memory and is never committed; the stream's bytes are the package.
std::vector<uint8_t> BuildPackage(const std::vector<TPackageEntry>& entries) {
    TMemoryStream package;
    TPackageBuilder builder(package);
    for (const TPackageEntry& e : entries) builder.Add(e.Folder, e.Name, e.Data);
    return std::move(package.Data());
}

// Commit runs only after every Add succeeded; an Add that throws skips it.
void WritePackageFile(const std::string& path, const std::vector<TPackageEntry>& entries) {
    TPackageBuilder builder(path);
    for (const TPackageEntry& e : entries) builder.Add(e.Folder, e.Name, e.Data);
    builder.Commit();
}

// Holds the package's lock for one operation.
class TDataFile::TLock {
public:
    // LockDepth makes the lock reentrant: only the outermost TLock prepares the file, and a
    // failing Prepare gives back the depth it took so the count stays balanced.
    TLock(TDataFile& file, bool write) : File(file) {
        if (File.LockDepth++ > 0) return;
        try {
            File.Prepare(write);
        } catch (...) {
            Release();
            throw;
        }
    }
    ~TLock() { Release(); }
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

private:
    // The flock is dropped only when the depth returns to zero and a file is open, so nested locks
    // within one operation keep it.
    void Release() {
        if (--File.LockDepth > 0 || !File.File) return;
        CountPackageCalls();
        ::flock(File.File->Handle(), LOCK_UN);
    }
    TDataFile& File;
};

// Lets a caller hold the lock over several calls; the TLocks those calls take then only count
// depth.
TDataFile::THold::THold(TDataFile& file, bool write) : Lock(std::make_unique<TLock>(file, write)) {}

TDataFile::THold::~THold() = default;

TDataFile::TDataFile(const std::string& path) : Path(path) {
    Open();
}

TDataFile::~TDataFile() = default;

// Indexed is cleared so the next Prepare scans whatever file is now open. A missing file is
// created; an existing one that cannot be opened for writing is opened read-only, with OpenProblem
// kept for CheckWritable's message.
void TDataFile::Open() {
    File.reset();
    Indexed = false;
    Writable = true;
    if (::access(Path.c_str(), F_OK) != 0) {
        File = std::make_unique<TFileStream>(Path, TFileMode::OpenOrCreate);
    } else {
        try {
            File = std::make_unique<TFileStream>(Path, TFileMode::OpenReadWrite);
        } catch (const EStreamError& e) {
            // A package on read-only media can still be played; writing it then fails clearly.
            OpenProblem = e.what();
            File = std::make_unique<TFileStream>(Path, TFileMode::OpenRead);
            Writable = false;
        }
    }
    // realpath resolves symbolic links; when it fails, the path as given is used.
    char real[PATH_MAX];
    // The journal lives beside the file itself, wherever a link to it was opened from.
    RealPath = ::realpath(Path.c_str(), real) ? real : Path;
    JournalPath = JournalPathFor(fs::path(RealPath).parent_path().string(), File->Handle());
}

void TDataFile::Prepare(bool write) {
    // Each round locks, then compares the open handle's inode with what Path names now; on a
    // mismatch it unlocks, reopens and tries again. A failing stat, or the fourth round, keeps the
    // lock on whatever is open.
    for (int tries = 0;; ++tries) {
        LockForOperation(write);
        // A tool that builds packages anew renames its file over the old one: follow it.
        struct stat mine {}, there {};
        CountPackageCalls(2);
        if (::fstat(File->Handle(), &mine) != 0 || ::stat(Path.c_str(), &there) != 0 ||
            (mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) || tries == 3)
            break;
        ::flock(File->Handle(), LOCK_UN);
        Open();
    }
    // Checked under the lock, on the file that is actually open after any reopen.
    if (write) CheckWritable();
    struct stat now {};
    CountPackageCalls();
    if (::fstat(File->Handle(), &now) != 0)
        throw EStreamError("Stream read error: " + SystemReason());
    // A read of an unchanged, indexed file returns here, before the journal check; writes always
    // go on to it.
    if (Indexed && !write && SameFileState(now, Seen)) return;
    if (TUndoJournal::Present(JournalPath)) {
        // A writer died while changing the package: put back what it changed.
        TUndoJournal::CheckTrusted(JournalPath, File->Handle(), Path);
        // Recovery writes the file, which a read-only handle cannot do.
        if (!Writable)
            throw EStreamError("Package \"" + Path + "\" was left half-written by a program that " +
                               "stopped; open it once with write access to put it back.");
        // A reader holds only a shared lock; recovery needs it exclusive, and the stat is then
        // taken again because recovery changed the file.
        if (!write) LockPackage(File->Handle(), LOCK_EX, Path);
        TUndoJournal::Recover(JournalPath, File->Handle(), Path);
        ::fstat(File->Handle(), &now);
    }
    // Left by a tool that died while building the package anew.
    if (write) RemoveStaleAtomicTemps(RealPath);
    // Rescans when no index exists or the file changed since Seen was taken.
    if (!Indexed || !SameFileState(now, Seen)) {
        BuildIndex();
        Seen = now;
        Indexed = true;
    }
}

// Writers, and threads without a waiter, block plainly. Otherwise the waiter's callback is told
// the seconds waited, and Done runs once, only if the callback ran, even when locking throws.
void TDataFile::LockForOperation(bool write) {
    if (write || !ReadWaiter) {
        LockPackage(File->Handle(), write ? LOCK_EX : LOCK_SH, Path);
        return;
    }
    TPackageWaiter* waiter = ReadWaiter;
    bool waited = false;
    try {
        LockPackage(File->Handle(), LOCK_SH, Path, [&](double seconds) {
            waited = true;
            return waiter->Waiting(seconds);
        });
    } catch (...) {
        if (waited) waiter->Done();
        throw;
    }
    if (waited) waiter->Done();
}

// Refuses a file that is not regular, one opened read-only, and one whose mode has no write bit
// for anyone (0222), in that order.
void TDataFile::CheckWritable() {
    struct stat st {};
    if (::fstat(File->Handle(), &st) != 0)
        throw EStreamError("Stream read error: " + SystemReason());
    if (!S_ISREG(st.st_mode))
        throw EStreamError("Cannot write package \"" + Path + "\": it is not a regular file.");
    if (!Writable) throw EStreamError("Cannot write package \"" + Path + "\": " + OpenProblem);
    // The superuser may write any file; a package without write permission is still meant
    // to stay as it is.
    if ((st.st_mode & 0222) == 0)
        throw EStreamError("Cannot write package \"" + Path + "\": it is read-only.");
}

// Generation comes from the shared counter, so no two stores report the same Version. The scan
// stops on a short read, a wrong magic, a negative size or MaxRecords; a record reaching past the
// file's end is kept but flagged LastCutShort. WholeEnd ends up at the end of the last whole
// record.
void TDataFile::BuildIndex() {
    Generation = ++LastGeneration;
    Records.clear();
    FirstByKey.clear();
    FirstByFolder.clear();
    StopOffset = -1;
    LastCutShort = false;
    WholeEnd = 0;
    Length = File->Size();
    const int fd = File->Handle();
    int64_t offset = 0;
    uint8_t raw[EntryHeaderSize];
    // Fewer than 80 bytes where a header should start is the end of the package.
    while (ReadAt(fd, offset, raw, EntryHeaderSize) == EntryHeaderSize) {
        TRecord r;
        r.Offset = offset;
        r.Header.Magic = GetInt32(raw);
        r.Header.Folder = GetName(raw + EntryFolderOffset);
        r.Header.Name = GetName(raw + EntryNameOffset);
        r.Header.Size = GetInt32(raw + EntrySizeOffset);
        // Set ahead of the checks so each break below leaves where reading stopped; cleared once
        // the record is accepted.
        StopOffset = offset;
        if (r.Header.Magic != EntryMagic) {
            StopIsFormat = true;
            // A wrong magic at offset 0 means the file is no package at all; later, it is garbage
            // after whole records.
            StopMessage = offset == 0 ? NotAPackageMessage() : "Invalid file format.";
            break;
        }
        // A negative size would send the scan backwards, possibly for ever.
        StopIsFormat = false;
        if (r.Header.Size < 0) {
            StopMessage = "Damaged package: entry " + EntryLabel(r.Header.Folder, r.Header.Name) +
                          " at offset " + std::to_string(offset) + " has a negative size (" +
                          std::to_string(r.Header.Size) + ").";
            break;
        }
        if (Records.size() == MaxRecords) {
            StopMessage = "Damaged package: more than " + std::to_string(MaxRecords) +
                          " entries; the rest from offset " + std::to_string(offset) +
                          " is not read.";
            break;
        }
        StopOffset = -1;
        Records.push_back(std::move(r));
        const TRecord& added = Records.back();
        // emplace keeps an existing mapping, so the first record of a key or folder is the one
        // Find returns.
        FirstByKey.emplace(EntryKey(added.Header.Folder, added.Header.Name), Records.size() - 1);
        FirstByFolder.emplace(FoldEntryName(added.Header.Folder), Records.size() - 1);
        if (added.End() > Length) {
            LastCutShort = true;
            break;
        }
        WholeEnd = offset = added.End();
    }
    // Bytes too few for one header are stray after a record, but alone they are no package.
    if (Records.empty() && StopOffset < 0 && Length > 0) {
        StopOffset = 0;
        StopIsFormat = true;
        StopMessage = NotAPackageMessage();
    }
}

std::string TDataFile::NotAPackageMessage() const {
    return "Invalid file format. \"" + Path +
           "\" is not a Mossgate package: it does not begin with a package entry.";
}

// Format problems throw EInvalidOperation, damage throws EDamagedData.
void TDataFile::RaiseStop() const {
    if (StopIsFormat) throw EInvalidOperation(StopMessage);
    throw EDamagedData(StopMessage);
}

// An empty name finds the folder's first record. A miss throws when the scan stopped early, since
// the entry may lie in the unread part; a hit is answered even then.
const TDataFile::TRecord* TDataFile::Find(const std::string& folder, const std::string& name) {
    const auto& map = name.empty() ? FirstByFolder : FirstByKey;
    auto it = map.find(name.empty() ? FoldEntryName(folder) : EntryKey(folder, name));
    if (it != map.end()) return &Records[it->second];
    if (StopOffset >= 0) RaiseStop();
    return nullptr;
}

// UnpackedSize is read from the payload's first 4 bytes, or stays -1 when the payload is shorter
// than that or the read falls short.
std::vector<TEntryInfo> TDataFile::Entries() {
    TLock lock(*this, false);
    if (StopOffset >= 0) RaiseStop();
    std::vector<TEntryInfo> entries;
    for (const TRecord& r : Records) {
        TEntryInfo info{r.Header.Folder, r.Header.Name, r.Offset, r.Header.Size, -1};
        uint8_t prefix[4];
        if (r.Header.Size >= 4 && ReadAt(File->Handle(), r.Offset + EntryHeaderSize, prefix, 4) == 4)
            info.UnpackedSize = GetInt32(prefix);
        entries.push_back(std::move(info));
    }
    return entries;
}

// Leaves File positioned at the payload's first byte, so the caller can read the stored bytes
// next.
bool TDataFile::FindEntry(const std::string& folder, const std::string& name,
                          TEntryHeader& header) {
    TLock lock(*this, false);
    const TRecord* found = Find(folder, name);
    if (!found) return false;
    header = found->Header;
    File->SetPosition(found->Offset + EntryHeaderSize);
    return true;
}

uint64_t TDataFile::Version() {
    TLock lock(*this, false);
    return Generation;
}

bool TDataFile::EntryExists(const std::string& folder, const std::string& name) {
    TLock lock(*this, false);
    return Find(folder, name) != nullptr;
}

// Records read before a stop are listed first; the stop is thrown afterwards.
void TDataFile::ListEntries(const std::string& folder, std::vector<std::string>& list) {
    list.clear();
    TLock lock(*this, false);
    const std::string folded = FoldEntryName(folder);
    for (const TRecord& r : Records)
        if (r.Header.Folder.size() == folded.size() && FoldEntryName(r.Header.Folder) == folded)
            list.push_back(r.Header.Name);
    if (StopOffset >= 0) RaiseStop();
}

// Answers the stored, packed size, or -1 when there is no such entry.
int32_t TDataFile::ReadEntry(const std::string& folder, const std::string& name,
                             TStream& destination) {
    TLock lock(*this, false);
    const TRecord* found = Find(folder, name);
    if (!found) return -1;
    return ReadPayload(found->Header, found->Offset, destination);
}

// Takes offset and size from the caller instead of the index; the lock still refreshes the file.
int32_t TDataFile::ReadRecord(const TEntryInfo& entry, TStream& destination) {
    TLock lock(*this, false);
    TEntryHeader header{EntryMagic, entry.Folder, entry.Name, entry.StoredSize};
    return ReadPayload(header, entry.Offset, destination);
}

// Three checks run before any allocation: the payload bytes present against the stored size, the
// unpacked size announced in the payload's first 4 bytes against the folder's limit, and the
// stored size against limit + limit / 8 + 4096. For "items" (33554432 bytes) a stored size above
// 37752832 is refused.
int32_t TDataFile::ReadPayload(const TEntryHeader& header, int64_t offset, TStream& destination) {
    const std::string where = EntryLabel(header.Folder, header.Name);
    ProgramEntryBeingRead = header.Folder + "/" + header.Name;
    // Sizes are checked before anything is allocated for them: a damaged header may claim
    // 2 GiB, and a few bytes of codec stream may announce as much.
    const int64_t present = std::max<int64_t>(0, File->Size() - offset - EntryHeaderSize);
    if (present < header.Size)
        throw EDamagedData("Damaged package: entry " + where + " is cut short (" +
                           std::to_string(present) + " of " + std::to_string(header.Size) +
                           " payload bytes present).");
    const int64_t limit = EntrySizeLimit(header.Folder);
    uint8_t prefix[4] = {};
    // A payload shorter than 4 bytes announces 0 and is judged by its stored size alone.
    const int64_t announced =
        ReadAt(File->Handle(), offset + EntryHeaderSize, prefix, std::min<int64_t>(4, header.Size)) == 4
            ? GetInt32(prefix)
            : 0;
    // The codec never makes a stream much longer than its input.
    if (announced > limit || header.Size > limit + limit / 8 + 4096) {
        const bool unpacked = announced > limit;
        throw EDamagedData("Entry " + where + " is too large: " +
                           std::to_string(unpacked ? announced : int64_t(header.Size)) + " bytes" +
                           (unpacked ? " unpacked" : " stored") + ", more than the " +
                           std::to_string(limit) + " bytes an entry of folder \"" + header.Folder +
                           "\" may hold.");
    }
    std::vector<uint8_t> payload(static_cast<size_t>(header.Size));
    ReadAt(File->Handle(), offset + EntryHeaderSize, payload.data(), header.Size);
    std::vector<uint8_t> content;
    try {
        // The limit is passed on so the decoder can refuse output beyond it as well.
        content = LhaDecompress(payload.data(), payload.size(), limit);
    } catch (const EDamagedData& e) {
        throw EDamagedData("Damaged package: entry " + where + ": " + e.what());
    }
    // The packed bytes are freed before the content is handed on, so the two are not held
    // alongside a further copy.
    payload = {};
    // One decoded copy on the way to the parser: a memory stream takes the bytes over.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&destination))
        memory->WriteOwned(std::move(content));
    else
        destination.Write(content.data(), static_cast<int64_t>(content.size()));
    return header.Size;
}

int32_t TDataFile::WriteEntry(const std::string& folder, const std::string& name, TStream& source) {
    return Store(folder, name, source, false);
}

int32_t TDataFile::AddEntry(const std::string& folder, const std::string& name, TStream& source) {
    return Store(folder, name, source, true);
}

// Packs the whole source from position 0 with Effort. exactName (AddEntry) also refuses a name
// that another record spells differently, or that several records share.
int32_t TDataFile::Store(const std::string& folder, const std::string& name, TStream& source,
                         bool exactName) {
    source.SetPosition(0);
    CheckContentSize(folder, name, source.Size());
    TMemoryStream packed;
    CompressStream(source, packed, Effort);
    if (packed.Size() > std::numeric_limits<int32_t>::max())
        throw EInvalidOperation("Entry " + EntryLabel(folder, name) +
                                " is too large for a package.");
    TNewRecord record;
    MakeHeader(record.Header, folder, name, static_cast<int32_t>(packed.Size()));
    record.Folder = folder;
    record.Name = name;
    record.Payload = packed.Memory();
    record.Size = static_cast<int32_t>(packed.Size());
    record.ExactName = exactName;
    Change(folder, name, &record);
    return record.Size;
}

// The buffer is stored as the payload exactly as given, with no compression.
int32_t TDataFile::WriteRawEntry(const std::string& folder, const std::string& name, int32_t size,
                                 const void* buffer) {
    // Refuse bad names before anything is touched.
    TNewRecord record;
    MakeHeader(record.Header, folder, name, size);
    record.Folder = folder;
    record.Name = name;
    record.Payload = buffer;
    record.Size = size;
    Change(folder, name, &record);
    return size;
}

// Deleting an entry that is not there changes nothing: Change returns early.
void TDataFile::DeleteEntry(const std::string& folder, const std::string& name) {
    Change(folder, name, nullptr);
}

// Refused while the scan stopped early or the last record is cut short. The bytes after the old
// record move down over it, the new record is appended, and the file is cut at the new end, which
// also drops stray bytes after WholeEnd. Records at 0..100, 100..300 and 300..350, replacing the
// second with 120 bytes: 300..350 moves to 100..150, the new record goes at 150..270, and the file
// ends at 270.
void TDataFile::Change(const std::string& folder, const std::string& name,
                       const TNewRecord* record) {
    TLock lock(*this, true);
    if (StopOffset >= 0) RaiseStop();
    if (LastCutShort) {
        const TRecord& r = Records.back();
        throw EDamagedData("Damaged package \"" + Path + "\": its last entry " +
                           EntryLabel(r.Header.Folder, r.Header.Name) + " at offset " +
                           std::to_string(r.Offset) + " is cut short (" +
                           std::to_string(Length - r.Offset - EntryHeaderSize) + " of " +
                           std::to_string(r.Header.Size) +
                           " payload bytes present); \"vrw repair\" drops it.");
    }
    if (record && record->ExactName) CheckOneSpelling(folder, name);
    const TRecord* old = Find(folder, name);
    if (!old && !record) return;
    // Without an old record, the index is Records.size() and the journal starts at WholeEnd.
    const size_t oldIndex = old ? static_cast<size_t>(old - Records.data()) : Records.size();
    const int64_t start = old ? old->Offset : WholeEnd;
    const int64_t removed = old ? old->End() - start : 0;
    const int fd = File->Handle();
    {
        // Only the bytes from the first changed record on are saved and rewritten: replacing
        // the last entry touches that entry alone.
        TUndoJournal journal(JournalPath, fd, start);
        if (start + removed < WholeEnd) CopyBytes(fd, start + removed, WholeEnd, fd, start);
        int64_t end = WholeEnd - removed;
        if (record) {
            WriteAt(fd, end, record->Header, EntryHeaderSize);
            WriteAt(fd, end + EntryHeaderSize, record->Payload, record->Size);
            end += EntryHeaderSize + int64_t(record->Size);
        }
        if (::ftruncate(fd, end) != 0) throw EStreamError("Stream write error: " + SystemReason());
        // Marked against Seen's mtime so another store's SameFileState sees a change even within
        // one tick.
        MarkChanged(fd, Seen);
        journal.Commit();
        Length = WholeEnd = end;
        Generation = ++LastGeneration;
    }
    // A named match has the new record's key; an empty name may have matched another.
    const bool sameKeyLast = old && record && !name.empty() && oldIndex + 1 == Records.size();
    if (old) {
        Records.erase(Records.begin() + static_cast<ptrdiff_t>(oldIndex));
        for (size_t i = oldIndex; i < Records.size(); ++i) Records[i].Offset -= removed;
    }
    if (record) {
        TRecord added;
        added.Header = {EntryMagic, record->Folder, record->Name, record->Size};
        // The new record is always last, so its offset is the new length less its whole record.
        added.Offset = Length - EntryHeaderSize - record->Size;
        Records.push_back(std::move(added));
    }
    // Replacing the last entry leaves every first match where it was.
    if (!sameKeyLast) {
        FirstByKey.clear();
        FirstByFolder.clear();
        for (size_t i = 0; i < Records.size(); ++i) {
            FirstByKey.emplace(EntryKey(Records[i].Header.Folder, Records[i].Header.Name), i);
            FirstByFolder.emplace(FoldEntryName(Records[i].Header.Folder), i);
        }
    }
    ::fstat(fd, &Seen);
}

// With "Items/Key.xml" stored, "items/key.xml" throws; so do two records of exactly the same
// spelling.
void TDataFile::CheckOneSpelling(const std::string& folder, const std::string& name) const {
    const std::string key = EntryKey(folder, name);
    int count = 0;
    for (const TRecord& r : Records) {
        if (EntryKey(r.Header.Folder, r.Header.Name) != key) continue;
        ++count;
        if (r.Header.Folder != folder || r.Header.Name != name)
            throw EInvalidOperation(
                "Package \"" + Path + "\" already holds entry " +
                EntryLabel(r.Header.Folder, r.Header.Name) + ", which differs from " +
                EntryLabel(folder, name) +
                " only by letter case. Entry names ignore letter case, so only one of the two "
                "could be read: use that name, or delete that entry first.");
    }
    if (count > 1)
        throw EInvalidOperation("Package \"" + Path + "\" holds entry " + EntryLabel(folder, name) +
                                " " + std::to_string(count) +
                                " times; only the first can be read, and a write would leave "
                                "another in its place. Delete them first.");
}

// Keeps the bytes up to WholeEnd and cuts the rest: a cut-short last record, unreadable bytes from
// StopOffset on, or stray bytes after the last record. An empty file drops nothing and answers an
// empty list; Indexed is cleared so the next operation rescans.
std::vector<std::string> TDataFile::Repair() {
    TLock lock(*this, true);
    // Repairing keeps the whole records at the start; where there are none, the file is no
    // package (or nothing of it could be kept) and stays as it is.
    if (WholeEnd == 0 && Length > 0) {
        if (StopOffset == 0 && StopIsFormat)
            throw EInvalidOperation(StopMessage + " Repair leaves it as it is.");
        throw EDamagedData("Damaged package \"" + Path +
                           "\": its first entry is not whole, so nothing of it could be kept; "
                           "repair leaves it as it is.");
    }
    std::vector<std::string> dropped;
    if (LastCutShort) {
        const TRecord& r = Records.back();
        dropped.push_back("dropped entry " + EntryLabel(r.Header.Folder, r.Header.Name) +
                          " at offset " + std::to_string(r.Offset) + ": cut short (" +
                          std::to_string(Length - r.Offset - EntryHeaderSize) + " of " +
                          std::to_string(r.Header.Size) + " payload bytes present)");
    } else if (StopOffset >= 0) {
        dropped.push_back("dropped " + std::to_string(Length - StopOffset) +
                          " bytes from offset " + std::to_string(StopOffset) +
                          " that are not a record (" + StopMessage + ")");
    } else if (Length > WholeEnd) {
        dropped.push_back("dropped " + std::to_string(Length - WholeEnd) +
                          " stray bytes after the last record");
    }
    // A whole package with nothing after its last record is left untouched.
    if (dropped.empty()) return dropped;
    const int fd = File->Handle();
    TUndoJournal journal(JournalPath, fd, WholeEnd);
    if (::ftruncate(fd, WholeEnd) != 0) throw EStreamError("Stream write error: " + SystemReason());
    MarkChanged(fd, Seen);
    journal.Commit();
    Indexed = false;
    return dropped;
}
