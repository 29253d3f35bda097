#pragma once
// Byte streams with a position, the currency between the package store, the codec, the
// document writer and the asset readers.
#include <cstdint>
#include <string>
#include <vector>

enum class TSeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes at the position; returns how many were read.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes count bytes at the position; raises EStreamError when they cannot all be written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Begin); }
    // Reads exactly count bytes or raises EStreamError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count) { Write(buffer, count); }
    void WriteString(const std::string& s) { Write(s.data(), static_cast<int64_t>(s.size())); }
};

// A stream held in memory. Writing past the end grows it; seeking past the end is allowed
// and the gap is filled with zero bytes on the next write.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}
    explicit TMemoryStream(const std::string& text) : Bytes(text.begin(), text.end()) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(Bytes.size()); }
    void SetSize(int64_t size) override;

    void Clear();
    // Writes bytes at the position as Write does, taking them over when the stream is empty.
    void WriteOwned(std::vector<uint8_t>&& bytes);
    const uint8_t* Memory() const { return Bytes.data(); }
    const std::vector<uint8_t>& Data() const { return Bytes; }
    std::vector<uint8_t>& Data() { return Bytes; }
    // The whole content as 8-bit text.
    std::string AsString() const { return std::string(Bytes.begin(), Bytes.end()); }

private:
    std::vector<uint8_t> Bytes;
    int64_t Pos = 0;
};

enum class TFileMode {
    OpenReadWrite, // an existing file, for reading and writing
    OpenRead,      // an existing file, for reading only
    Create,        // a new or emptied file, for reading and writing
    OpenOrCreate,  // an existing file as it is, or a new empty one, for reading and writing
};

// A file on disk, unbuffered: every Write is handed to the system at once.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& path, TFileMode mode);
    // Wraps a descriptor that the stream does not own (standard error, say).
    explicit TFileStream(int fd) : Fd(fd), OwnsFd(false) {}
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    const std::string& FileName() const { return Path; }
    int Handle() const { return Fd; }

private:
    std::string Path;
    int Fd = -1;
    bool OwnsFd = true;
};

// Whole-file helpers for tools and tests.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
