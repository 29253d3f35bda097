#include "common/AtomicFile.h"

#include "common/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string SystemReason() {
    return std::strerror(errno);
}
} // namespace

TAtomicFile::TAtomicFile(const std::string& target) : Target(target) {
    fs::path p(target);
    std::string pattern =
        (p.parent_path() / ("." + p.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (Fd < 0) throw EStreamError("Cannot create file \"" + pattern + "\". " + SystemReason());
    TempPath = name.data();
}

TAtomicFile::~TAtomicFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Committed) ::unlink(TempPath.c_str());
}

void TAtomicFile::Write(const void* buffer, long long count) {
    const auto* in = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = ::write(Fd, in, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EStreamError("Stream write error: " + SystemReason());
        in += n;
        count -= n;
    }
}

void TAtomicFile::Commit(int modeFrom) {
    struct stat st {};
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
