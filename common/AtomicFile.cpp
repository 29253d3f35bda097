/*
 * Keeps a file's replacement in a hidden, locked temporary beside it until Commit renames it over
 * the target. SideFilePath names the temporary, AtomicTempPrefix gives its mkostemp pattern, and
 * RemoveStaleAtomicTemps deletes files matching that pattern that nobody holds locked. A
 * TAtomicFile is constructed, written, then committed once; destroying it without a commit deletes
 * the temporary.
 */
#include "common/AtomicFile.h"

#include "common/Errors.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string SystemReason() {
    return std::strerror(errno);
}
// File names longer than this do not fit most file systems.
constexpr size_t MaxFileName = 255;
} // namespace

std::string SideFilePath(const std::string& target, const std::string& suffix) {
    const fs::path p(target);
    std::string name = p.filename().string();
    // The leading dot counts toward the limit. With the 11-byte ".tmp-XXXXXX" suffix, a 250-byte
    // name gives 262, so it keeps its first 226 bytes, then "~" and 16 hex digits of its hash: 1 +
    // 243 + 11 = 255.
    if (1 + name.size() + suffix.size() > MaxFileName) {
        // FNV-1a keeps two long names that share their start apart.
        uint64_t hash = 0xcbf29ce484222325ull;
        for (unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        name = name.substr(0, MaxFileName - 1 - suffix.size() - 17) + "~" + hex;
    }
    return (p.parent_path() / ("." + name + suffix)).string();
}

std::string AtomicTempPrefix(const std::string& target) {
    return SideFilePath(target, ".tmp-XXXXXX");
}

int RemoveStaleAtomicTemps(const std::string& target) {
    std::string prefix = AtomicTempPrefix(target);
    // Drops the six X's that mkostemp replaces, so a candidate is any name that starts with the
    // rest and is exactly six bytes longer.
    prefix.resize(prefix.size() - 6);
    const fs::path folder = fs::path(prefix).parent_path();
    const std::string start = fs::path(prefix).filename().string();
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) continue;
        // Without blocking on a pipe someone else may have put there under such a name.
        int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A writer that is alive holds its temporary file locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

TAtomicFile::TAtomicFile(const std::string& target) : Target(target) {
    std::string pattern = AtomicTempPrefix(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp fills in the X's in place, so it needs this writable, NUL-terminated copy; TempPath
    // is read back from it.
    Fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (Fd < 0) throw EStreamError("Cannot create file \"" + pattern + "\". " + SystemReason());
    TempPath = name.data();
    (void)::flock(Fd, LOCK_EX | LOCK_NB);
}

TAtomicFile::~TAtomicFile() {
    if (Fd >= 0) ::close(Fd);
    // After a commit the temporary name no longer exists, so only an uncommitted file is unlinked.
    if (!Committed) ::unlink(TempPath.c_str());
}

void TAtomicFile::Write(const void* buffer, long long count) {
    const auto* in = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = ::write(Fd, in, static_cast<size_t>(count));
        // A write cut short by a signal is retried, a partial write advances and loops, and a
        // zero-byte write counts as failure so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EStreamError("Stream write error: " + SystemReason());
        in += n;
        count -= n;
    }
}

void TAtomicFile::Commit(int modeFrom) {
    struct stat st {};
    // Permissions are copied from modeFrom's file when it can be read; otherwise umask, which
    // cannot be read without being set, is set and restored, so a mask of 022 gives 0644.
    if (modeFrom >= 0 && ::fstat(modeFrom, &st) == 0) {
        (void)::fchmod(Fd, st.st_mode & 07777);
    } else {
        // mkstemp makes the file private; a new file gets the usual permissions instead.
        mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(Fd, 0666 & ~mask);
    }
    if (::fsync(Fd) != 0) throw EStreamError("Stream write error: " + SystemReason());
    int fd = Fd;
    // Fd is cleared before close so the destructor never closes it a second time, even when close
    // fails.
    Fd = -1;
    if (::close(fd) != 0) throw EStreamError("Stream write error: " + SystemReason());
    if (::rename(TempPath.c_str(), Target.c_str()) != 0)
        throw EStreamError("Cannot replace \"" + Target + "\". " + SystemReason());
    Committed = true;
    // The rename itself must reach the disk for the new file to survive a power loss.
    std::string dir = fs::path(Target).parent_path().string();
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}
