/*
 * Makes a package's in-place writes undoable. Before a change, TUndoJournal copies the package's
 * bytes from the first changed offset to the end into a journal beside it, behind a head holding
 * the file's device, inode, start and old length, and ends it with an FNV-1a checksum. Commit
 * syncs the package and removes the journal. A journal left behind, or a destructor run without
 * Commit, is handled by Recover: after checking the journal's owner, inode, size and checksum, it
 * writes the saved bytes back and truncates to the old length. The file also holds the positional
 * read and write helpers, the flock wait loop and the count of system calls the stores make.
 */
#include "package/PackageJournal.h"

#include "common/ByteOrder.h"
#include "common/Errors.h"
#include "package/DataFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Copies and checksums move at most 1 MiB at a time, so a journal of any size needs a buffer no
// larger than this.
constexpr int64_t Chunk = 1 << 20;
constexpr char JournalMagic[8] = {'V', 'R', 'W', 'U', 'N', 'D', 'O', '1'};
// Magic, device, inode, start, old length.
constexpr int64_t JournalHeadSize = 8 + 4 * 8;

std::string SystemReason() {
    return std::strerror(errno);
}

// FNV-1a, enough to tell a whole journal from one cut short by a crash.
struct TChecksum {
    // The standard 64-bit FNV offset basis; the multiplier below is the FNV prime, applied after
    // each byte is mixed in.
    uint64_t Value = 0xcbf29ce484222325ull;
    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) Value = (Value ^ p[i]) * 0x100000001b3ull;
    }
};

// Little-endian whatever the host: byte i holds bits 8i to 8i+7, so 0x0102 is stored as 02 01
// followed by six zero bytes.
void PutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reverses PutU64, reading the most significant byte (p[7]) first.
uint64_t GetU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Owns a descriptor and closes it when the scope ends, so every throwing path releases it; a
// negative value means none is held.
class TFd {
public:
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0) ::close(Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return Fd; }

private:
    int Fd;
};

// A bare file name has an empty parent, which stands for the current folder here.
std::string FolderOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

// Opens the journal at path for reading; -1 when there is none. Anyone who may create files in
// the package's folder could have put one there: it is opened without following a link and
// refused, with the reason, unless it is a plain file of the package's owner, of this user or
// of the superuser, with one name, that nobody else may write.
int OpenTrusted(const std::string& path, int packageFd, const std::string& package) {
    // O_NONBLOCK keeps the open from hanging on a FIFO placed under the journal's name; the
    // S_ISREG check below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    std::string why;
    struct stat js {}, ps {};
    if (fd < 0) {
        // The normal case: no journal, so nothing to check or apply.
        if (errno == ENOENT) return -1;
        why = errno == ELOOP ? "it is a symbolic link" : "it cannot be read: " + SystemReason();
    } else if (::fstat(fd, &js) != 0 || ::fstat(packageFd, &ps) != 0) {
        why = "it cannot be read: " + SystemReason();
    } else if (!S_ISREG(js.st_mode)) {
        why = "it is not a regular file";
    } else if (js.st_nlink != 1) {
        why = "it has other names (hard links)";
    } else if (js.st_uid != ps.st_uid && js.st_uid != ::geteuid() && js.st_uid != 0) {
        why = "it belongs to user " + std::to_string(js.st_uid) + ", not to the package's owner";
    } else if ((js.st_mode & 022) != 0) {
        why = "users other than its owner may write it";
    }
    if (why.empty()) return fd;
    if (fd >= 0) ::close(fd);
    throw EStreamError("Package \"" + package + "\" cannot be opened: the undo journal \"" + path +
                       "\" beside it is not to be trusted (" + why +
                       "), so it was not applied. Remove it if no write of the package was cut "
                       "short; otherwise let its owner open the package once.");
}

// Writes the journal of the package open as fd: its head, the bytes from start to the end
// and their checksum; durable when it returns.
void SaveJournal(int journal, int fd, const struct stat& st, int64_t start,
                 const std::string& path) {
    // The package's size before the change; the journal saves bytes [start, length).
    const int64_t length = st.st_size;
    uint8_t head[JournalHeadSize];
    std::memcpy(head, JournalMagic, 8);
    PutU64(head + 8, st.st_dev);
    PutU64(head + 16, st.st_ino);
    PutU64(head + 24, static_cast<uint64_t>(start));
    PutU64(head + 32, static_cast<uint64_t>(length));
    TChecksum sum;
    sum.Add(head, sizeof head);
    WriteAt(journal, 0, head, sizeof head);
    // The buffer is kept at one byte or more so that data() is usable when start equals length; a
    // 3 MiB tail is saved in three 1 MiB reads.
    std::vector<char> buffer(static_cast<size_t>(std::min(Chunk, std::max<int64_t>(length - start, 1))));
    int64_t at = JournalHeadSize;
    for (int64_t from = start; from < length;) {
        int64_t got = ReadAt(fd, from, buffer.data(), std::min(Chunk, length - from));
        // The file ended before the length fstat gave; the throw reaches the constructor, which
        // unlinks this partial journal.
        if (got <= 0) throw EStreamError("Stream read error: unexpected end of file");
        sum.Add(buffer.data(), static_cast<size_t>(got));
        WriteAt(journal, at, buffer.data(), got);
        from += got;
        at += got;
    }
    uint8_t tail[8];
    PutU64(tail, sum.Value);
    // The checksum covers the head and the saved bytes, everything except these last 8 bytes,
    // which is what Recover sums again.
    WriteAt(journal, at, tail, 8);
    // The journal's bytes and then its folder entry are made durable before the caller changes the
    // package.
    SyncFile(journal);
    SyncFolder(FolderOf(path));
}

} // namespace

namespace {
// Stores may read on several threads.
std::atomic<uint64_t> PackageCalls = 0;
} // namespace

void CountPackageCalls(int calls) {
    PackageCalls += static_cast<uint64_t>(calls);
}

uint64_t PackageSystemCalls() {
    return PackageCalls;
}

// Returns fewer than count bytes only at end of file; reads interrupted by a signal are retried,
// and each pread is counted.
int64_t ReadAt(int fd, int64_t offset, void* buffer, int64_t count) {
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        CountPackageCalls();
        ssize_t n = ::pread(fd, out + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EStreamError("Stream read error: " + SystemReason());
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Either writes all count bytes or throws; a write of zero bytes is an error, not a retry, so the
// loop always ends.
void WriteAt(int fd, int64_t offset, const void* buffer, int64_t count) {
    const auto* in = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = ::pwrite(fd, in, static_cast<size_t>(count), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EStreamError("Stream write error: " + SystemReason());
        in += n;
        offset += n;
        count -= n;
    }
}

// Copies source's bytes [from, to) to target at offset at; positional calls leave both
// descriptors' offsets untouched.
void CopyBytes(int source, int64_t from, int64_t to, int target, int64_t at) {
    std::vector<char> buffer(static_cast<size_t>(std::min(Chunk, std::max<int64_t>(to - from, 0))));
    while (from < to) {
        int64_t got = ReadAt(source, from, buffer.data(), std::min(Chunk, to - from));
        if (got <= 0) throw EStreamError("Stream read error: unexpected end of file");
        WriteAt(target, at, buffer.data(), got);
        from += got;
        at += got;
    }
}

void SyncFile(int fd) {
    if (::fsync(fd) != 0) throw EStreamError("Stream write error: " + SystemReason());
}

// Best effort: a folder that cannot be opened is skipped and a failed fsync ignored.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

void LockPackage(int fd, int op, const std::string& path, const TLockWait& wait) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto giveUp = start + std::chrono::seconds(PackageLockSeconds);
    auto nextCall = start + std::chrono::milliseconds(100);
    auto pause = std::chrono::milliseconds(1);
    CountPackageCalls();
    // Non-blocking attempts, so the wait can be timed and reported instead of blocking inside
    // flock.
    while (::flock(fd, op | LOCK_NB) != 0) {
        CountPackageCalls();
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            // Some file systems keep no locks: reading goes on without, writing does not.
            if (!(op & LOCK_EX)) return;
            throw EStreamError("Cannot lock package \"" + path + "\". " + SystemReason());
        }
        const auto now = Clock::now();
        if (wait) {
            // The waiter is first called after 100 ms and then at most once every 100 ms; with a
            // waiter there is no time limit.
            if (now >= nextCall) {
                nextCall = now + std::chrono::milliseconds(100);
                if (!wait(std::chrono::duration<double>(now - start).count()))
                    throw EStreamError("Stopped waiting for package \"" + path +
                                       "\", which another program is writing.");
            }
        } else if (now >= giveUp) {
            throw EStreamError("Package \"" + path + "\" is being written by another program; " +
                               "gave up after " + std::to_string(PackageLockSeconds) + " s.");
        }
        std::this_thread::sleep_for(pause);
        // Pauses grow 1, 2, 4, 8, 16, 32, then stay at 50 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// The name carries the package's inode, so two packages in one folder get separate journals, and
// Recover can tell when the journal was saved for another inode.
std::string JournalPathFor(const std::string& folder, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EStreamError("Stream read error: " + SystemReason());
    return (fs::path(folder.empty() ? "." : folder) /
            (".package-" + std::to_string(st.st_ino) + ".journal"))
        .string();
}

TUndoJournal::TUndoJournal(std::string path, int fd, int64_t start)
    : Path(std::move(path)), PackageFd(fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EStreamError("Stream read error: " + SystemReason());
    // Created anew, never through a link or over a file someone else put there.
    TFd journal(::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (journal.Get() < 0 && errno == EEXIST)
        throw EStreamError("Cannot create the undo journal \"" + Path +
                           "\": a file of that name is already there.");
    if (journal.Get() < 0)
        throw EStreamError("Cannot create file \"" + Path + "\". " + SystemReason());
    try {
        SaveJournal(journal.Get(), fd, st, start, Path);
    } catch (...) {
        // Nothing was changed yet; a journal cut short would only be dropped later.
        ::unlink(Path.c_str());
        throw;
    }
}

// Without Commit the change is rolled back here; a failure is swallowed, as a destructor must not
// throw.
TUndoJournal::~TUndoJournal() {
    if (Done) return;
    try {
        Recover(Path, PackageFd, Path);
    } catch (const EVrwError&) {
        // The journal stays and the next writer or reader rolls back.
    }
}

// The package is synced before the journal is unlinked: the other way round, a crash could leave a
// change that is neither durable nor undoable.
void TUndoJournal::Commit() {
    SyncFile(PackageFd);
    ::unlink(Path.c_str());
    SyncFolder(FolderOf(Path));
    Done = true;
}

// lstat, so a link under the journal's name counts as present even when it points nowhere;
// OpenTrusted then refuses it.
bool TUndoJournal::Present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Opens only to run OpenTrusted's checks, raising when they fail; the descriptor is closed at
// once.
void TUndoJournal::CheckTrusted(const std::string& path, int fd, const std::string& package) {
    TFd journal(OpenTrusted(path, fd, package));
}

// Returns true only when the saved bytes were written back; a journal that was present is removed
// either way.
bool TUndoJournal::Recover(const std::string& path, int fd, const std::string& package) {
    TFd journal(OpenTrusted(path, fd, package));
    if (journal.Get() < 0) return false;
    struct stat js {}, ps {};
    uint8_t head[JournalHeadSize];
    bool whole = ::fstat(journal.Get(), &js) == 0 && ::fstat(fd, &ps) == 0 &&
                 ReadAt(journal.Get(), 0, head, sizeof head) == JournalHeadSize &&
                 std::memcmp(head, JournalMagic, 8) == 0;
    const uint64_t start = whole ? GetU64(head + 24) : 0;
    const uint64_t length = whole ? GetU64(head + 32) : 0;
    // A journal of another file (the package was replaced since) says nothing about this one.
    // The device is not compared: its number may change when the file system is mounted
    // again after the crash, and the journal's folder already keeps it on the package's.
    whole = whole && GetU64(head + 16) == uint64_t(ps.st_ino) && start <= length &&
            length <= uint64_t(INT64_MAX) &&
            uint64_t(js.st_size) == JournalHeadSize + (length - start) + 8;
    if (whole) {
        TChecksum sum;
        std::vector<char> buffer(static_cast<size_t>(Chunk));
        for (int64_t at = 0, end = js.st_size - 8; at < end;) {
            int64_t got = ReadAt(journal.Get(), at, buffer.data(), std::min(Chunk, end - at));
            // A short read leaves the sum incomplete, so the comparison below fails and the
            // journal is not applied.
            if (got <= 0) break;
            sum.Add(buffer.data(), static_cast<size_t>(got));
            at += got;
        }
        uint8_t tail[8];
        whole = ReadAt(journal.Get(), js.st_size - 8, tail, 8) == 8 && GetU64(tail) == sum.Value;
    }
    if (whole) {
        CopyBytes(journal.Get(), JournalHeadSize, JournalHeadSize + int64_t(length - start), fd,
                  int64_t(start));
        // Truncating to the old length drops whatever the change appended beyond it.
        if (::ftruncate(fd, static_cast<off_t>(length)) != 0)
            throw EStreamError("Stream write error: " + SystemReason());
        SyncFile(fd);
    }
    ::unlink(path.c_str());
    SyncFolder(FolderOf(path));
    return whole;
}
