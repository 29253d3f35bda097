/*
 * Packs a folder into a gzip-compressed ustar archive that comes out the same byte for byte each
 * time. Collect walks the tree into one flat list, sorted by name at each level, with each folder
 * placed before its contents. WriteTarGz then writes each member as a header block, followed for a
 * file by its bytes padded to 512. Two zero blocks close the archive. Everything streams through
 * TGzipWriter into a TAtomicFile, and Commit is reached only after the gzip trailer has been
 * written.
 */
#include "export/TarGz.h"

#include "common/AtomicFile.h"
#include "common/Errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// The ustar header's fields (POSIX.1-1988): offsets and widths in a 512-byte block.
constexpr size_t BlockSize = 512;
constexpr size_t NameAt = 0, NameSize = 100, ModeAt = 100, UidAt = 108, GidAt = 116, SizeAt = 124,
                 MtimeAt = 136, ChecksumAt = 148, TypeAt = 156, MagicAt = 257, VersionAt = 263,
                 PrefixAt = 345, PrefixSize = 155;
constexpr char RegularType = '0', FolderType = '5';

// Compresses into the archive file as it goes: one file in memory at a time, at most.
class TGzipWriter {
public:
    explicit TGzipWriter(TAtomicFile& file) : File(file) {
        // 16 + 15: a gzip wrapper with no name and time 0, so the output depends on the data
        // alone.
        if (deflateInit2(&Stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            throw EInvalidOperation("the compressor could not start");
    }
    ~TGzipWriter() { deflateEnd(&Stream); }
    TGzipWriter(const TGzipWriter&) = delete;
    TGzipWriter& operator=(const TGzipWriter&) = delete;

    void Write(const void* data, size_t size) { Pump(data, size, Z_NO_FLUSH); }
    void Finish() { Pump(nullptr, 0, Z_FINISH); }

private:
    // Loops while deflate filled the whole 64 KiB buffer, because more output may still be
    // pending. When finishing, it also loops until Z_STREAM_END. Each pass writes only the bytes
    // deflate produced, which can be zero.
    void Pump(const void* data, size_t size, int flush) {
        Stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        Stream.avail_in = static_cast<uInt>(size);
        std::array<Bytef, 1 << 16> out;
        int result = Z_OK;
        do {
            Stream.next_out = out.data();
            Stream.avail_out = static_cast<uInt>(out.size());
            result = deflate(&Stream, flush);
            if (result == Z_STREAM_ERROR) throw EInvalidOperation("the compressor failed");
            File.Write(out.data(), static_cast<long long>(out.size() - Stream.avail_out));
        } while (Stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    TAtomicFile& File;
    z_stream Stream{};
};

// Digits go in from the right, the lowest three bits first, zero-padded on the left. Bits that do
// not fit are dropped. For example, width 8 and mode 0755 give "0000755" and a NUL.
void PutOctal(std::array<char, BlockSize>& block, size_t at, size_t width, unsigned long long v) {
    // width - 1 digits and a NUL.
    for (size_t i = width - 1; i-- > 0; v >>= 3) block[at + i] = static_cast<char>('0' + (v & 7));
    block[at + width - 1] = '\0';
}

std::array<char, BlockSize> Header(const std::string& path, char type, unsigned mode,
                                   unsigned long long size) {
    std::array<char, BlockSize> block{};
    std::string name = path, prefix;
    // Length is counted on the full path, including the '/' that folder names end with.
    if (name.size() > NameSize) {
        // Split at a '/' so that the folders go into the prefix and the rest fits the name.
        size_t cut = path.rfind('/', PrefixSize);
        // If the part after the cut is still over 100 characters, the path is refused. A cut at 0
        // would leave an empty prefix and is refused as well.
        if (cut != std::string::npos && path.size() - cut - 1 > NameSize) cut = std::string::npos;
        if (cut == std::string::npos || cut == 0)
            throw EInvalidOperation("\"" + path + "\" is too long a path for the archive");
        prefix = path.substr(0, cut);
        name = path.substr(cut + 1);
    }
    // The 12-byte size field holds 11 octal digits, which is 33 bits.
    if (size >= (1ull << 33))
        throw EInvalidOperation("\"" + path + "\" is too big for the archive");
    std::memcpy(block.data() + NameAt, name.data(), name.size());
    std::memcpy(block.data() + PrefixAt, prefix.data(), prefix.size());
    PutOctal(block, ModeAt, 8, mode);
    PutOctal(block, UidAt, 8, 0);
    PutOctal(block, GidAt, 8, 0);
    PutOctal(block, SizeAt, 12, size);
    PutOctal(block, MtimeAt, 12, static_cast<unsigned long long>(ArchiveTime));
    block[TypeAt] = type;
    // Six bytes copy "ustar" with its terminating NUL.
    std::memcpy(block.data() + MagicAt, "ustar", 6);
    std::memcpy(block.data() + VersionAt, "00", 2);
    // The checksum counts its own field as eight spaces.
    std::memset(block.data() + ChecksumAt, ' ', 8);
    unsigned sum = 0;
    for (char c : block) sum += static_cast<unsigned char>(c);
    // The 6 digits, NUL and space fit any sum: 512 bytes of 255 come to 130560, which needs 6
    // octal digits.
    PutOctal(block, ChecksumAt, 7, sum);
    block[ChecksumAt + 7] = ' ';
    return block;
}

struct TMember {
    std::string Path; // inside the archive, top folder first
    fs::path File;
    bool Folder;
};

// Members are added depth-first, each before its own contents, so an unpacker creates every folder
// before the files in it.
void Collect(const fs::path& dir, const std::string& inside, std::vector<TMember>& members) {
    std::vector<fs::directory_entry> entries(fs::directory_iterator(dir), {});
    // Byte order of names, whatever order the file system lists them in.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& e : entries) {
        const std::string path = inside + "/" + e.path().filename().string();
        // The symlink test comes first because is_directory and is_regular_file follow links.
        if (e.is_symlink() || !(e.is_directory() || e.is_regular_file()))
            throw EInvalidOperation("\"" + e.path().string() +
                                    "\" is not a plain file or folder and cannot be archived");
        members.push_back({path, e.path(), e.is_directory()});
        if (e.is_directory()) Collect(e.path(), path, members);
    }
}

} // namespace

void WriteTarGz(const fs::path& folder, const std::string& top, const fs::path& archive) {
    // The folder itself is the first member, named top.
    std::vector<TMember> members{{top, folder, true}};
    Collect(folder, top, members);
    TAtomicFile file(archive.string());
    TGzipWriter gzip(file);
    std::vector<char> chunk(1 << 16);
    for (const TMember& m : members) {
        if (m.Folder) {
            gzip.Write(Header(m.Path + "/", FolderType, 0755, 0).data(), BlockSize);
            continue;
        }
        // Only the owner's execute bit is read, so every file gets either 0755 or 0644.
        const bool executable =
            (fs::status(m.File).permissions() & fs::perms::owner_exec) != fs::perms::none;
        const unsigned long long size = fs::file_size(m.File);
        gzip.Write(Header(m.Path, RegularType, executable ? 0755 : 0644, size).data(), BlockSize);
        std::ifstream in(m.File, std::ios::binary);
        unsigned long long left = size;
        while (left > 0 && in) {
            const size_t n = static_cast<size_t>(std::min<unsigned long long>(left, chunk.size()));
            in.read(chunk.data(), static_cast<std::streamsize>(n));
            // A short read stops the loop, and the left > 0 test below then reports it.
            if (static_cast<size_t>(in.gcount()) != n) break;
            gzip.Write(chunk.data(), n);
            left -= n;
        }
        if (left > 0) throw EStreamError("cannot read \"" + m.File.string() + "\"");
        // Padding brings the data up to a whole block: 700 bytes take 324 zeros, and 1024 bytes
        // take none.
        const size_t pad = (BlockSize - size % BlockSize) % BlockSize;
        const std::array<char, BlockSize> zeros{};
        gzip.Write(zeros.data(), pad);
    }
    // Two empty blocks end the archive.
    const std::array<char, 2 * BlockSize> end{};
    gzip.Write(end.data(), end.size());
    gzip.Finish();
    file.Commit();
}
