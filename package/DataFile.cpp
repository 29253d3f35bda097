#include "package/DataFile.h"

#include "common/AtomicFile.h"
#include "common/ByteOrder.h"
#include "common/Errors.h"
#include "package/lha.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <set>
#include <unistd.h>

namespace {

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

void CheckNameForWriting(const std::string& what, const std::string& name) {
    if (name.size() > EntryNameSize)
        throw EInvalidOperation(what + " name longer than 36 characters: \"" + name + "\"");
    if (name.find('\0') != std::string::npos)
        throw EInvalidOperation(what + " name holds a zero byte: \"" + name + "\"");
}

std::string SystemReason() {
    return std::strerror(errno);
}

// Reads exactly count bytes at offset, or fewer at the end of the file.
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

void WriteAll(int fd, const void* buffer, int64_t count) {
    const auto* in = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = ::write(fd, in, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EStreamError("Stream write error: " + SystemReason());
        in += n;
        count -= n;
    }
}

// Copies the bytes [from, to) of one file to the end of another.
void CopyRange(int source, int target, int64_t from, int64_t to) {
    static constexpr int64_t Chunk = 1 << 20;
    std::vector<char> buffer;
    while (from < to) {
        off_t in = from;
        ssize_t n = ::copy_file_range(source, &in, target, nullptr,
                                      static_cast<size_t>(std::min(Chunk, to - from)), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Not every file system can copy in the kernel; fall back to plain reads.
            if (buffer.empty()) buffer.resize(Chunk);
            int64_t got = ReadAt(source, from, buffer.data(), std::min(Chunk, to - from));
            if (got <= 0) throw EStreamError("Stream read error: unexpected end of file");
            WriteAll(target, buffer.data(), got);
            n = got;
        }
        from += n;
    }
}

} // namespace

TDataFile::TDataFile(const std::string& path) : Path(path) {
    Reopen();
}

TDataFile::~TDataFile() = default;

void TDataFile::Reopen() {
    File.reset();
    if (::access(Path.c_str(), F_OK) != 0) {
        File = std::make_unique<TFileStream>(Path, TFileMode::Create);
        return;
    }
    try {
        File = std::make_unique<TFileStream>(Path, TFileMode::OpenReadWrite);
    } catch (const EStreamError&) {
        // A package on read-only media can still be played; writing it then fails clearly.
        File = std::make_unique<TFileStream>(Path, TFileMode::OpenRead);
    }
}

bool TDataFile::Walk(const std::function<bool(const TEntryHeader&, int64_t)>& visit) {
    const int fd = File->Handle();
    int64_t offset = 0;
    uint8_t raw[EntryHeaderSize];
    // Fewer than 80 bytes where a header should start is the end of the package.
    while (ReadAt(fd, offset, raw, EntryHeaderSize) == EntryHeaderSize) {
        TEntryHeader header;
        header.Magic = GetInt32(raw);
        if (header.Magic != EntryMagic) throw EInvalidOperation("Invalid file format.");
        header.Folder = GetName(raw + EntryFolderOffset);
        header.Name = GetName(raw + EntryNameOffset);
        header.Size = GetInt32(raw + EntrySizeOffset);
        // A negative size would send the scan backwards, possibly for ever.
        if (header.Size < 0)
            throw EDamagedData("Damaged package: entry " + EntryLabel(header.Folder, header.Name) +
                               " at offset " + std::to_string(offset) + " has a negative size (" +
                               std::to_string(header.Size) + ").");
        if (visit(header, offset)) return true;
        offset += EntryHeaderSize + int64_t(header.Size);
    }
    return false;
}

bool TDataFile::Scan(const std::string& folder, const std::string& name, TEntryLocation& found,
                     std::vector<std::string>* list) {
    return Walk([&](const TEntryHeader& header, int64_t offset) {
        bool folderMatches = SameEntryName(header.Folder, folder);
        if (list) {
            if (folderMatches) list->push_back(header.Name);
            return false;
        }
        if (folderMatches && (name.empty() || SameEntryName(header.Name, name))) {
            found.Offset = offset;
            found.Header = header;
            return true;
        }
        return false;
    });
}

std::vector<TEntryInfo> TDataFile::Entries() {
    std::vector<TEntryInfo> entries;
    Walk([&](const TEntryHeader& header, int64_t offset) {
        TEntryInfo info{header.Folder, header.Name, offset, header.Size, -1};
        uint8_t prefix[4];
        if (header.Size >= 4 && ReadAt(File->Handle(), offset + EntryHeaderSize, prefix, 4) == 4) {
            info.UnpackedSize = GetInt32(prefix);
        }
        entries.push_back(std::move(info));
        return false;
    });
    return entries;
}

bool TDataFile::FindEntry(const std::string& folder, const std::string& name,
                          TEntryHeader& header) {
    TEntryLocation found;
    if (!Scan(folder, name, found, nullptr)) return false;
    header = found.Header;
    File->SetPosition(found.Offset + EntryHeaderSize);
    return true;
}

bool TDataFile::EntryExists(const std::string& folder, const std::string& name) {
    TEntryLocation found;
    return Scan(folder, name, found, nullptr);
}

void TDataFile::ListEntries(const std::string& folder, std::vector<std::string>& list) {
    list.clear();
    TEntryLocation unused;
    Scan(folder, "", unused, &list);
}

int32_t TDataFile::ReadEntry(const std::string& folder, const std::string& name,
                             TStream& destination) {
    TEntryLocation found;
    if (!Scan(folder, name, found, nullptr)) return -1;
    return ReadPayload(found.Header, found.Offset, destination);
}

int32_t TDataFile::ReadRecord(const TEntryInfo& entry, TStream& destination) {
    TEntryHeader header{EntryMagic, entry.Folder, entry.Name, entry.StoredSize};
    return ReadPayload(header, entry.Offset, destination);
}

int32_t TDataFile::ReadPayload(const TEntryHeader& header, int64_t offset, TStream& destination) {
    // The size is checked against the file before anything is allocated for it: a damaged
    // header may claim 2 GiB.
    const int64_t present = std::max<int64_t>(0, File->Size() - offset - EntryHeaderSize);
    std::vector<uint8_t> payload(static_cast<size_t>(std::min<int64_t>(header.Size, present)));
    int64_t got = ReadAt(File->Handle(), offset + EntryHeaderSize, payload.data(),
                         static_cast<int64_t>(payload.size()));
    if (got < header.Size)
        throw EDamagedData("Damaged package: entry " + EntryLabel(header.Folder, header.Name) +
                           " is cut short (" + std::to_string(got) + " of " +
                           std::to_string(header.Size) + " payload bytes present).");
    std::vector<uint8_t> content;
    try {
        content = LhaDecompress(payload.data(), payload.size());
    } catch (const EDamagedData& e) {
        throw EDamagedData("Damaged package: entry " + EntryLabel(header.Folder, header.Name) +
                           ": " + e.what());
    }
    destination.Write(content.data(), static_cast<int64_t>(content.size()));
    return header.Size;
}

int32_t TDataFile::WriteEntry(const std::string& folder, const std::string& name, TStream& source) {
    source.SetPosition(0);
    TMemoryStream packed;
    CompressStream(source, packed);
    if (packed.Size() > std::numeric_limits<int32_t>::max())
        throw EInvalidOperation("Entry " + EntryLabel(folder, name) +
                                " is too large for a package.");
    return WriteRawEntry(folder, name, static_cast<int32_t>(packed.Size()), packed.Memory());
}

// Folder and entry names are 8-bit text compared without regard to case; the letters of
// Latin-1 fold as well as ASCII's.
std::string FoldEntryName(std::string name) {
    for (char& ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            ch = static_cast<char>(c + 32);
    }
    return name;
}

bool SameEntryName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && FoldEntryName(a) == FoldEntryName(b);
}

void WriteEntryRecord(TStream& out, const std::string& folder, const std::string& name,
                      int32_t size, const void* buffer) {
    CheckNameForWriting("Folder", folder);
    CheckNameForWriting("Entry", name);
    if (size < 0) throw EInvalidOperation("Negative entry size for " + EntryLabel(folder, name));
    uint8_t raw[EntryHeaderSize] = {};
    PutInt32(raw, EntryMagic);
    std::memcpy(raw + EntryFolderOffset, folder.data(), folder.size());
    std::memcpy(raw + EntryNameOffset, name.data(), name.size());
    PutInt32(raw + EntrySizeOffset, size);
    out.WriteBuffer(raw, EntryHeaderSize);
    out.WriteBuffer(buffer, size);
}

std::vector<uint8_t> BuildPackage(const std::vector<TPackageEntry>& entries) {
    std::set<std::string> seen;
    TMemoryStream package;
    for (const TPackageEntry& e : entries) {
        const std::string where = EntryLabel(e.Folder, e.Name);
        if (e.Folder.empty() || e.Name.empty())
            throw EInvalidOperation("Entry " + where + ": names are 1 to 36 characters");
        if (!seen.insert(FoldEntryName(e.Folder) + '\0' + FoldEntryName(e.Name)).second)
            throw EInvalidOperation("Entry " + where +
                                    " is there twice (entry names ignore letter case)");
        TMemoryStream content(e.Data);
        TMemoryStream packed;
        CompressStream(content, packed);
        if (packed.Size() > std::numeric_limits<int32_t>::max())
            throw EInvalidOperation("Entry " + where + " is too large for a package.");
        WriteEntryRecord(package, e.Folder, e.Name, static_cast<int32_t>(packed.Size()),
                         packed.Memory());
    }
    return package.Data();
}

void WritePackageFile(const std::string& path, const std::vector<TPackageEntry>& entries) {
    const std::vector<uint8_t> bytes = BuildPackage(entries);
    TAtomicFile file(path);
    file.Write(bytes.data(), static_cast<long long>(bytes.size()));
    file.Commit();
}

int32_t TDataFile::WriteRawEntry(const std::string& folder, const std::string& name, int32_t size,
                                 const void* buffer) {
    // Refuse bad names before anything is copied.
    TMemoryStream record;
    WriteEntryRecord(record, folder, name, size, buffer);
    Rewrite(folder, name, &record);
    return size;
}

void TDataFile::DeleteEntry(const std::string& folder, const std::string& name) {
    Rewrite(folder, name, nullptr);
}

void TDataFile::Rewrite(const std::string& folder, const std::string& name,
                        const TMemoryStream* append) {
    const int64_t length = File->Size();
    TEntryLocation found;
    bool hasOld = false;
    // Only whole records are carried over: stray bytes or a record cut short at the end would
    // otherwise sit in front of the appended record and hide it from every later scan.
    int64_t wholeEnd = 0;
    Walk([&](const TEntryHeader& header, int64_t offset) {
        int64_t end = offset + EntryHeaderSize + int64_t(header.Size);
        if (!hasOld && SameEntryName(header.Folder, folder) &&
            (name.empty() || SameEntryName(header.Name, name))) {
            hasOld = true;
            found = {offset, header};
        }
        if (end > length) return true;
        wholeEnd = end;
        return false;
    });
    if (!hasOld && !append) return;
    const int oldFd = File->Handle();
    TAtomicFile replacement(Path);
    if (hasOld) {
        int64_t end = found.Offset + EntryHeaderSize + int64_t(found.Header.Size);
        CopyRange(oldFd, replacement.Handle(), 0, found.Offset);
        if (end < wholeEnd) CopyRange(oldFd, replacement.Handle(), end, wholeEnd);
    } else {
        CopyRange(oldFd, replacement.Handle(), 0, wholeEnd);
    }
    if (append) replacement.Write(append->Memory(), static_cast<long long>(append->Data().size()));
    replacement.Commit(oldFd);
    Reopen();
}
