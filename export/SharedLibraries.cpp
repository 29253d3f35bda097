/*
 * Reads what a program needs at run time from its ELF dynamic section without loading it, then
 * decides which shared libraries an export ships. ReadElfDynamic reads bounds-checked
 * little-endian fields through TElfBytes and finds the dynamic segment among the program headers.
 * It collects name offsets, then resolves them in the string table through the loaded segment that
 * maps it. ProgramLibrariesToShip takes the program's own needs from that, and the resolved paths
 * from ldd's listing as parsed by ParseLddOutput. LibrariesToShip then walks the needs breadth
 * first, skipping system libraries. RunProgramOutput runs a command through fork and exec and
 * returns its standard output.
 */
#include "export/SharedLibraries.h"

#include "common/Errors.h"
#include "common/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ELF identification and header fields (System V ABI, generic and x86-64 supplements).
constexpr size_t IdentSize = 16;
// Byte positions in the identification block: 4 holds the class (32 or 64 bit), 5 the byte order.
constexpr int ClassIndex = 4, DataIndex = 5;
constexpr uint8_t Class32 = 1, Class64 = 2, LittleEndian = 1;
constexpr uint32_t PtLoad = 1, PtDynamic = 2;
constexpr int64_t DtNull = 0, DtNeeded = 1, DtStrtab = 5, DtStrsz = 10, DtSoname = 14, DtRpath = 15,
                  DtRunpath = 29;
// More than any real program has; a dynamic section claiming more is damaged.
constexpr size_t MaxNeeded = 4096;

// A view of the file's bytes, read in the width of its class; every read checks bounds first.
class TElfBytes {
public:
    TElfBytes(std::span<const uint8_t> bytes, bool wide) : Bytes(bytes), Wide(wide) {}

    uint64_t Unsigned(uint64_t offset, int size) const {
        // The check is written as a subtraction, so offset plus size cannot overflow.
        if (offset > Bytes.size() || Bytes.size() - offset < static_cast<uint64_t>(size))
            throw EDamagedData("ELF file: a header at offset " + std::to_string(offset) +
                               " lies beyond the file's " + std::to_string(Bytes.size()) +
                               " bytes");
        uint64_t value = 0;
        // Built from the highest byte down, little-endian: bytes 34 12 read as 0x1234.
        for (int i = size - 1; i >= 0; --i) value = value << 8 | Bytes[offset + i];
        return value;
    }
    // An address-sized field: 8 bytes in 64-bit files, 4 in 32-bit ones.
    uint64_t Word(uint64_t offset) const { return Unsigned(offset, Wide ? 8 : 4); }
    int WordSize() const { return Wide ? 8 : 4; }

    std::span<const uint8_t> Bytes;
    bool Wide;
};

struct TSegment {
    uint32_t Type;
    uint64_t Offset, Address, FileSize;
};

std::vector<TSegment> ReadSegments(const TElfBytes& elf) {
    // The program header table's offset, entry size and count sit at 32, 54 and 56 in 64-bit
    // headers, and at 28, 42 and 44 in 32-bit ones.
    const uint64_t table = elf.Word(elf.Wide ? 32 : 28);
    const uint64_t entrySize = elf.Unsigned(elf.Wide ? 54 : 42, 2);
    const uint64_t count = elf.Unsigned(elf.Wide ? 56 : 44, 2);
    // The fixed program header sizes of the two classes; smaller entries would overlap the fields
    // read below.
    const uint64_t least = elf.Wide ? 56 : 32;
    if (count > 0 && entrySize < least)
        throw EDamagedData("ELF file: program headers of " + std::to_string(entrySize) +
                           " bytes, fewer than " + std::to_string(least));
    std::vector<TSegment> segments;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = table + i * entrySize;
        TSegment s{};
        s.Type = static_cast<uint32_t>(elf.Unsigned(at, 4));
        // 64-bit entries put the flags right after the type, so the offset field starts at 8 there
        // and at 4 in 32-bit entries.
        if (elf.Wide) {
            s.Offset = elf.Word(at + 8);
            s.Address = elf.Word(at + 16);
            s.FileSize = elf.Word(at + 32);
        } else {
            s.Offset = elf.Word(at + 4);
            s.Address = elf.Word(at + 8);
            s.FileSize = elf.Word(at + 16);
        }
        segments.push_back(s);
    }
    return segments;
}

// The file offset that holds a loaded address, through the segment that loads it.
uint64_t AddressToOffset(const std::vector<TSegment>& segments, uint64_t address) {
    for (const TSegment& s : segments)
        if (s.Type == PtLoad && address >= s.Address && address - s.Address < s.FileSize)
            return s.Offset + (address - s.Address);
    throw EDamagedData("ELF file: the string table's address " + std::to_string(address) +
                       " is in no loaded segment");
}

// The whole table must lie in the file, the index must fall inside the table, and a NUL must end
// the name before the table does.
std::string TableString(std::span<const uint8_t> bytes, uint64_t table, uint64_t size,
                        uint64_t index) {
    if (table > bytes.size() || bytes.size() - table < size)
        throw EDamagedData("ELF file: the string table lies beyond the file");
    if (index >= size) throw EDamagedData("ELF file: a name lies beyond the string table");
    const auto begin = bytes.begin() + static_cast<ptrdiff_t>(table + index);
    const auto end = bytes.begin() + static_cast<ptrdiff_t>(table + size);
    const auto nul = std::find(begin, end, uint8_t{0});
    if (nul == end) throw EDamagedData("ELF file: a name in the string table has no end");
    return std::string(begin, nul);
}

std::string Trim(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// The soname without its version: "libSDL2-2.0.so.0" -> "libSDL2-2.0".
std::string SonameBase(const std::string& soname) {
    // Cuts at the first ".so": "libfoo.so.1" gives "libfoo"; a name without ".so" stays whole.
    const size_t so = soname.find(".so");
    return so == std::string::npos ? soname : soname.substr(0, so);
}

} // namespace

TElfDynamic ReadElfDynamic(std::span<const uint8_t> bytes) {
    static const uint8_t magic[] = {0x7f, 'E', 'L', 'F'};
    if (bytes.size() < IdentSize || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
        throw EDamagedData("not an ELF file");
    if (bytes[ClassIndex] != Class32 && bytes[ClassIndex] != Class64)
        throw EDamagedData("ELF file of unknown class " + std::to_string(bytes[ClassIndex]));
    if (bytes[DataIndex] != LittleEndian)
        throw EDamagedData("ELF file: only little-endian files are read");
    const TElfBytes elf(bytes, bytes[ClassIndex] == Class64);
    const std::vector<TSegment> segments = ReadSegments(elf);

    TElfDynamic result;
    const auto dynamic = std::find_if(segments.begin(), segments.end(),
                                      [](const TSegment& s) { return s.Type == PtDynamic; });
    // A program without a dynamic segment, such as a static one, yields an empty result.
    if (dynamic == segments.end()) return result;
    // Each entry is a tag and a value, two address-sized words: 16 bytes, or 8 in 32-bit files.
    const uint64_t entrySize = 2 * static_cast<uint64_t>(elf.WordSize());
    std::vector<std::pair<int64_t, uint64_t>> entries;
    uint64_t strtab = 0, strsz = 0;
    bool haveStrtab = false;
    // Stops at DT_NULL or at the segment's file end. Names are stored as offsets first, because
    // DT_STRTAB may come after the entries that use it.
    for (uint64_t at = 0; at + entrySize <= dynamic->FileSize; at += entrySize) {
        const uint64_t tagBits = elf.Word(dynamic->Offset + at);
        // 32-bit tags are sign-extended from 32 bits so they compare like the 64-bit ones.
        const int64_t tag = elf.Wide ? static_cast<int64_t>(tagBits)
                                     : static_cast<int64_t>(static_cast<int32_t>(tagBits));
        const uint64_t value =
            elf.Word(dynamic->Offset + at + static_cast<uint64_t>(elf.WordSize()));
        if (tag == DtNull) break;
        if (tag == DtStrtab) strtab = value, haveStrtab = true;
        if (tag == DtStrsz) strsz = value;
        if (tag == DtNeeded || tag == DtSoname || tag == DtRpath || tag == DtRunpath) {
            if (entries.size() >= MaxNeeded)
                throw EDamagedData("ELF file: more than " + std::to_string(MaxNeeded) +
                                   " names in the dynamic section");
            entries.emplace_back(tag, value);
        }
    }
    // With no names wanted, a missing string table is no error.
    if (entries.empty()) return result;
    if (!haveStrtab) throw EDamagedData("ELF file: the dynamic section has no string table");
    // DT_STRTAB holds a load address, not a file offset. A repeated DT_SONAME, DT_RPATH or
    // DT_RUNPATH keeps the last one.
    const uint64_t table = AddressToOffset(segments, strtab);
    for (const auto& [tag, index] : entries) {
        std::string name = TableString(bytes, table, strsz, index);
        if (tag == DtNeeded) result.Needed.push_back(std::move(name));
        if (tag == DtSoname) result.Soname = std::move(name);
        if (tag == DtRpath) result.Rpath = std::move(name);
        if (tag == DtRunpath) result.Runpath = std::move(name);
    }
    return result;
}

// A line like "libSDL2-2.0.so.0 => /usr/lib/libSDL2-2.0.so.0 (0x...)" maps the name to the path.
// Lines without " => " are skipped, and for a repeated name the first line wins.
std::map<std::string, std::string> ParseLddOutput(const std::string& text) {
    std::map<std::string, std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t arrow = line.find(" => ");
        if (arrow == std::string::npos) continue;
        const std::string name = Trim(line.substr(0, arrow));
        std::string where = Trim(line.substr(arrow + 4));
        if (name.empty()) continue;
        // The load address follows the path; a path may itself hold spaces.
        const size_t address = where.rfind(" (0x");
        if (address != std::string::npos) where = Trim(where.substr(0, address));
        // "not found", or any path that is not absolute, is recorded as "", which LibrariesToShip
        // reports as not installed.
        if (where == "not found" || where.empty() || where[0] != '/') where.clear();
        found.emplace(name, where);
    }
    return found;
}

// Decided on the versionless base: "libXrandr.so.2" becomes "libXrandr", caught by the "libX"
// rule. "ld-linux-x86-64.so.2" matches the loader prefix. "libGLU.so.1" matches no rule and is
// shipped.
bool IsSystemLibrary(const std::string& soname) {
    const std::string base = SonameBase(soname);
    // The C library family, one package with the loader: they must match each other and the
    // kernel's, and every system has them.
    static const std::set<std::string> glibc = {
        "libc",     "libm",       "libpthread", "libdl",   "librt",           "libresolv",
        "libutil",  "libnsl",     "libanl",     "libmvec", "libBrokenLocale", "libthread_db",
        "libcrypt", "libmemusage"};
    if (glibc.count(base) || base.rfind("ld-linux", 0) == 0 || base == "ld64") return true;
    // The C++ runtime: the GL driver (Mesa's llvmpipe) links it too, and one older than the
    // system's, loaded first from the game's folder, would keep the driver from loading.
    if (base == "libstdc++" || base == "libgcc_s") return true;
    // The GL dispatch and drivers must be the machine's own, and so must the window system's
    // client libraries they are built against.
    // (GLU is neither: it is shipped.)
    if (base == "libGL") return true;
    static const char* const prefixes[] = {
        "libGLX", "libGLdispatch", "libGLES", "libEGL", "libOpenGL", "libgbm", "libdrm", "libglapi",
        "libvulkan", "libxcb", "libwayland-", "libxkbcommon", "libxshmfence",
        // Sound servers speak a protocol that the machine's own client library knows.
        "libasound", "libpulse", "libpipewire", "libjack"};
    for (const char* p : prefixes)
        if (base.rfind(p, 0) == 0) return true;
    // The X11 libraries: libX11, libXext, libXrandr, ... (not libxml2: names are compared
    // with their case).
    return base.rfind("libX", 0) == 0;
}

// Breadth-first over sonames, with ship as the visited set, so cycles and repeats end. System
// libraries are neither resolved nor read, so their own needs are not followed. read runs once per
// shipped library, and the result is sorted by soname.
std::vector<TSharedLibrary>
LibrariesToShip(const std::vector<std::string>& rootNeeded,
                const std::map<std::string, std::string>& resolved,
                const std::function<std::vector<std::string>(const std::string& path)>& read) {
    std::map<std::string, std::string> ship;
    std::deque<std::string> pending(rootNeeded.begin(), rootNeeded.end());
    while (!pending.empty()) {
        const std::string soname = pending.front();
        pending.pop_front();
        if (IsSystemLibrary(soname) || ship.count(soname)) continue;
        const auto at = resolved.find(soname);
        if (at == resolved.end() || at->second.empty())
            throw EInvalidOperation("the player needs the library " + soname +
                                    ", which is not installed here");
        ship.emplace(soname, at->second);
        for (const std::string& more : read(at->second)) pending.push_back(more);
    }
    std::vector<TSharedLibrary> result;
    for (const auto& [soname, path] : ship) result.push_back({soname, path});
    return result;
}

std::string RunProgramOutput(const std::vector<std::string>& args, int& status) {
    // -1 stays unless the child exits normally; exec failure makes the child exit with 127.
    status = -1;
    int fds[2];
    if (args.empty() || pipe(fds) != 0) return "";
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "";
    }
    if (pid == 0) {
        // Only standard output is captured; standard error stays the parent's.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    std::array<char, 4096> buffer;
    // The pipe is read to its end before waitpid, so a child with more output than the pipe holds
    // is not left blocked.
    for (;;) {
        const ssize_t n = read(fds[0], buffer.data(), buffer.size());
        if (n <= 0) break;
        output.append(buffer.data(), static_cast<size_t>(n));
    }
    close(fds[0]);
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
    return output;
}

std::vector<TSharedLibrary> ProgramLibrariesToShip(const std::string& program) {
    // The roots are the program's own DT_NEEDED names; ldd's listing, which also holds indirect
    // libraries, only supplies paths.
    const TElfDynamic self = ReadElfDynamic(ReadFileBytes(program));
    int status = 0;
    // "--" keeps a program whose name starts with "-" from reading as an option.
    const std::string listing = RunProgramOutput({"ldd", "--", program}, status);
    if (status != 0)
        throw EInvalidOperation("ldd could not list the libraries of \"" + program + "\"");
    return LibrariesToShip(self.Needed, ParseLddOutput(listing), [](const std::string& path) {
        return ReadElfDynamic(ReadFileBytes(path)).Needed;
    });
}
