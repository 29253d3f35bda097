#include "editor/PackageClaim.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A byte far past the end of any package (they stay below 2 GiB): the claim never stands in
// the way of reading or writing the package's bytes. Open-file-description locks are kept
// apart from the store's flock and are not dropped when another descriptor of the same file
// is closed, as a process's record locks would be.
constexpr off_t ClaimOffset = off_t{1} << 40;

} // namespace

TPackageClaim::~TPackageClaim() {
    Release();
}

TPackageClaim::TResult TPackageClaim::Claim(const std::string& path) {
    Release();
    FReason.clear();
    Fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (Fd < 0) {
        FReason = std::strerror(errno);
        return NotWritable;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = ClaimOffset;
    lock.l_len = 1;
    if (::fcntl(Fd, F_OFD_SETLK, &lock) == 0) return Claimed;
    const int error = errno;
    Release();
    if (error == EAGAIN || error == EACCES) return HeldByOther;
    // A file system without such locks: nothing tells two editors apart there.
    return Claimed;
}

void TPackageClaim::Release() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}
