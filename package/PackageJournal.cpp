#include "package/PackageJournal.h"

#include "common/ByteOrder.h"
#include "common/Errors.h"

#include <algorithm>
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

constexpr int64_t Chunk = 1 << 20;
constexpr char JournalMagic[8] = {'V', 'R', 'W', 'U', 'N', 'D', 'O', '1'};
// Magic, device, inode, start, old length.
constexpr int64_t JournalHeadSize = 8 + 4 * 8;

std::string SystemReason() {
    return std::strerror(errno);
}

// FNV-1a, enough to tell a whole journal from one cut short by a crash.
struct TChecksum {
    uint64_t Value = 0xcbf29ce484222325ull;
    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) Value = (Value ^ p[i]) * 0x100000001b3ull;
    }
};

void PutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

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

std::string FolderOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

} // namespace

int64_t ReadAt(int fd, int64_t offset, void* buffer, int64_t count) {
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(fd, out + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EStreamError("Stream read error: " + SystemReason());
        if (n == 0) break;
        done += n;
    }
    return done;
}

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

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

void LockPackage(int fd, int op, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + std::chrono::seconds(PackageLockSeconds);
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd, op | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            // Some file systems keep no locks: reading goes on without, writing does not.
            if (!(op & LOCK_EX)) return;
            throw EStreamError("Cannot lock package \"" + path + "\". " + SystemReason());
        }
        if (Clock::now() >= giveUp)
            throw EStreamError("Package \"" + path + "\" is being written by another program; " +
                               "gave up after " + std::to_string(PackageLockSeconds) + " s.");
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

TUndoJournal::TUndoJournal(std::string path, int fd, int64_t start)
    : Path(std::move(path)), PackageFd(fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EStreamError("Stream read error: " + SystemReason());
    const int64_t length = st.st_size;
    TFd journal(::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (journal.Get() < 0)
        throw EStreamError("Cannot create file \"" + Path + "\". " + SystemReason());
    uint8_t head[JournalHeadSize];
    std::memcpy(head, JournalMagic, 8);
    PutU64(head + 8, st.st_dev);
    PutU64(head + 16, st.st_ino);
    PutU64(head + 24, static_cast<uint64_t>(start));
    PutU64(head + 32, static_cast<uint64_t>(length));
    TChecksum sum;
    sum.Add(head, sizeof head);
    WriteAt(journal.Get(), 0, head, sizeof head);
    std::vector<char> buffer(static_cast<size_t>(std::min(Chunk, std::max<int64_t>(length - start, 1))));
    int64_t at = JournalHeadSize;
    for (int64_t from = start; from < length;) {
        int64_t got = ReadAt(fd, from, buffer.data(), std::min(Chunk, length - from));
        if (got <= 0) throw EStreamError("Stream read error: unexpected end of file");
        sum.Add(buffer.data(), static_cast<size_t>(got));
        WriteAt(journal.Get(), at, buffer.data(), got);
        from += got;
        at += got;
    }
    uint8_t tail[8];
    PutU64(tail, sum.Value);
    WriteAt(journal.Get(), at, tail, 8);
    SyncFile(journal.Get());
    SyncFolder(FolderOf(Path));
}

TUndoJournal::~TUndoJournal() {
    if (Done) return;
    try {
        Recover(Path, PackageFd);
    } catch (const EVrwError&) {
        // The journal stays and the next writer or reader rolls back.
    }
}

void TUndoJournal::Commit() {
    SyncFile(PackageFd);
    ::unlink(Path.c_str());
    SyncFolder(FolderOf(Path));
    Done = true;
}

bool TUndoJournal::Recover(const std::string& path, int fd) {
    TFd journal(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (journal.Get() < 0) return false;
    struct stat js {}, ps {};
    uint8_t head[JournalHeadSize];
    bool whole = ::fstat(journal.Get(), &js) == 0 && ::fstat(fd, &ps) == 0 &&
                 ReadAt(journal.Get(), 0, head, sizeof head) == JournalHeadSize &&
                 std::memcmp(head, JournalMagic, 8) == 0;
    const uint64_t start = whole ? GetU64(head + 24) : 0;
    const uint64_t length = whole ? GetU64(head + 32) : 0;
    // A journal of another file (the package was replaced since) says nothing about this one.
    whole = whole && GetU64(head + 8) == uint64_t(ps.st_dev) && GetU64(head + 16) == uint64_t(ps.st_ino) &&
            start <= length && length <= uint64_t(INT64_MAX) &&
            uint64_t(js.st_size) == JournalHeadSize + (length - start) + 8;
    if (whole) {
        TChecksum sum;
        std::vector<char> buffer(static_cast<size_t>(Chunk));
        for (int64_t at = 0, end = js.st_size - 8; at < end;) {
            int64_t got = ReadAt(journal.Get(), at, buffer.data(), std::min(Chunk, end - at));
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
        if (::ftruncate(fd, static_cast<off_t>(length)) != 0)
            throw EStreamError("Stream write error: " + SystemReason());
        SyncFile(fd);
    }
    ::unlink(path.c_str());
    SyncFolder(FolderOf(path));
    return whole;
}
