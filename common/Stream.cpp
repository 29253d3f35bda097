/*
 * Implements the shared TStream helpers and two streams: TMemoryStream over a growable byte vector
 * with its own position, and TFileStream over a POSIX descriptor whose position is the system's.
 * Size and ReadBuffer use only Read and Seek, so they work for either. ReadFileBytes and
 * WriteFileBytes wrap a TFileStream for whole files.
 */
#include "common/Stream.h"

#include "common/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {

std::string SystemReason() {
    return std::strerror(errno);
}

} // namespace

int64_t TStream::Size() {
    // Costs two seeks: it remembers the position, seeks to the end to learn the size, and seeks
    // back.
    int64_t here = Position();
    int64_t end = Seek(0, TSeekOrigin::End);
    Seek(here, TSeekOrigin::Begin);
    return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (Read(buffer, count) != count) throw EStreamError("Stream read error");
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // The position may lie past the end after a Seek; reading there returns 0.
    if (count <= 0 || Pos >= Size()) return 0;
    int64_t n = std::min(count, Size() - Pos);
    std::memcpy(buffer, Bytes.data() + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Rejects a write whose end would overflow int64_t; resize zero-fills any gap between the old
    // end and Pos, so writing 3 bytes at position 10 of a 4-byte stream grows it to 13.
    if (Pos > std::numeric_limits<int64_t>::max() - count) throw EStreamError("Stream write error");
    int64_t end = Pos + count;
    if (end > Size()) Bytes.resize(static_cast<size_t>(end));
    std::memcpy(Bytes.data() + Pos, buffer, static_cast<size_t>(count));
    Pos = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? Pos : Size();
    int64_t target = base + offset;
    // Only a negative target fails; seeking past the end is allowed.
    if (target < 0) throw EStreamError("Stream seek error");
    Pos = target;
    return Pos;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError("Stream size error");
    Bytes.resize(static_cast<size_t>(size));
    // Shrinking to 5 from position 8 moves Pos to 5.
    Pos = std::min(Pos, size);
}

void TMemoryStream::WriteOwned(std::vector<uint8_t>&& bytes) {
    // The vector is moved in only when the stream is empty and at 0; otherwise it is copied like
    // any write.
    if (!Bytes.empty() || Pos != 0) {
        Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        return;
    }
    Bytes = std::move(bytes);
    Pos = static_cast<int64_t>(Bytes.size());
}

void TMemoryStream::Clear() {
    Bytes.clear();
    // shrink_to_fit releases the capacity as well as the bytes.
    Bytes.shrink_to_fit();
    Pos = 0;
}

TFileStream::TFileStream(const std::string& path, TFileMode mode) : Path(path) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case TFileMode::OpenReadWrite:
        flags |= O_RDWR;
        break;
    case TFileMode::OpenRead:
        flags |= O_RDONLY;
        break;
    case TFileMode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case TFileMode::OpenOrCreate:
        flags |= O_RDWR | O_CREAT;
        break;
    }
    // A created file gets 0666 less the process umask.
    Fd = ::open(path.c_str(), flags, 0666);
    if (Fd < 0) {
        const char* what = mode == TFileMode::Create ? "Cannot create file" : "Cannot open file";
        throw EStreamError(std::string(what) + " \"" + path + "\". " + SystemReason());
    }
}

TFileStream::~TFileStream() {
    if (OwnsFd && Fd >= 0) ::close(Fd);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // Loops until count bytes are in or the end of file is met; at end of file a short count is
    // returned, not raised.
    while (done < count) {
        ssize_t n = ::read(Fd, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EStreamError("Stream read error: " + SystemReason());
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(Fd, in + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin.
        if (n <= 0) throw EStreamError("Stream write error: " + SystemReason());
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::Begin     ? SEEK_SET
                 : origin == TSeekOrigin::Current ? SEEK_CUR
                                                  : SEEK_END;
    off_t at = ::lseek(Fd, offset, whence);
    if (at < 0) throw EStreamError("Stream seek error: " + SystemReason());
    return at;
}

void TFileStream::SetSize(int64_t size) {
    if (::ftruncate(Fd, size) != 0) throw EStreamError("Stream size error: " + SystemReason());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    TFileStream file(path, TFileMode::OpenRead);
    std::vector<uint8_t> bytes;
    // Reads in 64 KiB chunks until Read returns 0, so the file size is never asked.
    uint8_t chunk[65536];
    for (;;) {
        int64_t n = file.Read(chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Create truncates an existing file, so its old content is lost even when Write fails.
    TFileStream file(path, TFileMode::Create);
    file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}
