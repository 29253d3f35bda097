// The exporter's parts: the player's file name, the ELF reader, which libraries go with the
// game, and the archive.
#include "common/Errors.h"
#include "common/Stream.h"
#include "export/GameExport.h"
#include "export/GameIcon.h"
#include "export/SharedLibraries.h"
#include "export/TarGz.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Each case pairs a name with what it becomes. The cases show runs of unsafe characters turning
// into one "-", leading and trailing ones being dropped, non-ASCII letters kept, and a name with
// nothing left becoming "game".
TEST(SafeGameNameTest, KeepsNamesReadableAndSafeAsAFileThePlayerFindsItsPackageBy) {
    struct TCase {
        const char* Given;
        const char* Safe;
    };
    const TCase cases[] = {
        {"castle", "castle"},
        {"My Castle", "My-Castle"},
        // The player swaps the part after a dot for ".VRW": castle.v2 would look for castle.VRW.
        {"castle.v2", "castle-v2"},
        {"../../etc/passwd", "etc-passwd"},
        {"a\\b/c", "a-b-c"},
        {".hidden", "hidden"},
        // A leading "-" would read as an option on a command line.
        {"-rf", "rf"},
        {"a\x01\x7f"
         "b",
         "a-b"},
        {"Schloß Überall", "Schloß-Überall"},
        {"snake_case-name", "snake_case-name"},
        {"", "game"},
        {"...", "game"},
        {" \t\n", "game"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Given);
        EXPECT_EQ(SafeGameName(c.Given), c.Safe);
    }
    // Long names stop at 64 bytes, between characters.
    std::string long_name;
    // In UTF-8 each é is two bytes, so 50 of them make 100 bytes and the 64-byte cut falls exactly
    // after the 32nd.
    for (int i = 0; i < 50; ++i) long_name += "é";
    const std::string cut = SafeGameName(long_name);
    EXPECT_EQ(cut.size(), 64u);
    EXPECT_EQ(cut, long_name.substr(0, 64));
    // This is 30 + 1 + 40 = 71 one-byte characters, cut to 64: the 30 a's, the dash and 33 b's.
    EXPECT_EQ(SafeGameName(std::string(30, 'a') + " " + std::string(40, 'b')),
              std::string(30, 'a') + "-" + std::string(33, 'b'));
}

// A minimal ELF file: a header, a segment that loads the whole file at base, the dynamic
// section and its string table.
struct TElfLayout {
    // True builds a 64-bit file (class 2) and false a 32-bit one (class 1); every offset below
    // depends on it.
    bool Wide = true;
    // Written as DT_NEEDED entries in this order; an empty Rpath writes no DT_RPATH entry.
    std::vector<std::string> Needed;
    std::string Rpath;
    // The virtual address that the one loadable segment maps file offset 0 to, so every address in
    // the dynamic section is Base plus a file offset.
    uint64_t Base = 0x400000;
};

// Grows the buffer to fit, then copies the value in the host's byte order. The header declares
// little-endian data, so the bytes match that on a little-endian host.
template <class T> void Put(std::vector<uint8_t>& bytes, size_t at, T value) {
    if (bytes.size() < at + sizeof value) bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

std::vector<uint8_t> ElfBytes(const TElfLayout& layout) {
    // The string table begins with a NUL so that offset 0 is the empty name. Each name's offset is
    // the table's size just before that name is appended.
    std::string strtab(1, '\0');
    // Pairs of dynamic tag and value: tag 1 is DT_NEEDED, 15 DT_RPATH, 5 DT_STRTAB, 10 DT_STRSZ
    // and 0 the closing DT_NULL.
    std::vector<std::pair<int64_t, uint64_t>> entries;
    for (const std::string& n : layout.Needed) {
        entries.emplace_back(1, strtab.size());
        strtab += n + '\0';
    }
    if (!layout.Rpath.empty()) {
        entries.emplace_back(15, strtab.size());
        strtab += layout.Rpath + '\0';
    }
    const size_t header = layout.Wide ? 64 : 52, phent = layout.Wide ? 56 : 32;
    const size_t entry = layout.Wide ? 16 : 8;
    // The dynamic array follows the two program headers: 64 + 2 * 56 = 176 for 64 bits, and 52 + 2
    // * 32 = 116 for 32 bits.
    const size_t dynamic = header + 2 * phent;
    // The three trailing entries (STRTAB, STRSZ, NULL) are counted before they are added. With two
    // names and a run path that makes 5 entries, so the table starts at 176 + 5 * 16 = 256.
    const size_t table = dynamic + (entries.size() + 3) * entry;
    // DT_STRTAB holds an address, not a file offset, so a reader must map it back through the load
    // segment.
    entries.emplace_back(5, layout.Base + table);
    entries.emplace_back(10, strtab.size());
    entries.emplace_back(0, 0);
    const size_t size = table + strtab.size();
    std::vector<uint8_t> b(size, 0);
    // The magic bytes, the class, data encoding 1 (little-endian) and version 1; the rest of
    // e_ident stays zero.
    const uint8_t ident[] = {0x7f, 'E', 'L', 'F', uint8_t(layout.Wide ? 2 : 1), 1, 1};
    std::memcpy(b.data(), ident, sizeof ident);
    if (layout.Wide) {
        // For 64 bits, e_phoff is at 32, e_phentsize at 54 and e_phnum at 56. Then come a PT_LOAD
        // header (type 1) that covers the whole file from offset 0 at Base, and a PT_DYNAMIC
        // header (type 2) for the dynamic array at Base + dynamic.
        Put<uint64_t>(b, 32, header);
        Put<uint16_t>(b, 54, static_cast<uint16_t>(phent));
        Put<uint16_t>(b, 56, 2);
        Put<uint32_t>(b, header, 1);
        Put<uint64_t>(b, header + 8, 0);
        Put<uint64_t>(b, header + 16, layout.Base);
        Put<uint64_t>(b, header + 32, size);
        Put<uint32_t>(b, header + phent, 2);
        Put<uint64_t>(b, header + phent + 8, dynamic);
        Put<uint64_t>(b, header + phent + 16, layout.Base + dynamic);
        Put<uint64_t>(b, header + phent + 32, entries.size() * entry);
    } else {
        // The same fields at their 32-bit places: e_phoff at 28, e_phentsize at 42, e_phnum at 44,
        // with the program header fields 4 bytes apart.
        Put<uint32_t>(b, 28, static_cast<uint32_t>(header));
        Put<uint16_t>(b, 42, static_cast<uint16_t>(phent));
        Put<uint16_t>(b, 44, 2);
        Put<uint32_t>(b, header, 1);
        Put<uint32_t>(b, header + 4, 0);
        Put<uint32_t>(b, header + 8, static_cast<uint32_t>(layout.Base));
        Put<uint32_t>(b, header + 16, static_cast<uint32_t>(size));
        Put<uint32_t>(b, header + phent, 2);
        Put<uint32_t>(b, header + phent + 4, static_cast<uint32_t>(dynamic));
        Put<uint32_t>(b, header + phent + 8, static_cast<uint32_t>(layout.Base + dynamic));
        Put<uint32_t>(b, header + phent + 16, static_cast<uint32_t>(entries.size() * entry));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = dynamic + i * entry;
        if (layout.Wide) {
            Put<int64_t>(b, at, entries[i].first);
            Put<uint64_t>(b, at + 8, entries[i].second);
        } else {
            Put<int32_t>(b, at, static_cast<int32_t>(entries[i].first));
            Put<uint32_t>(b, at + 4, static_cast<uint32_t>(entries[i].second));
        }
    }
    // The string table ends the file, so size = table + strtab.size() and nothing follows the last
    // name's NUL.
    std::memcpy(b.data() + table, strtab.data(), strtab.size());
    return b;
}

// Both classes are built from the same needs. The run path is written as DT_RPATH, so Runpath must
// stay empty.
TEST(ElfDynamicTest, ReadsNeedsAndRunPathOfBothClasses) {
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "64-bit" : "32-bit");
        const TElfDynamic d =
            ReadElfDynamic(ElfBytes({wide, {"libSDL2-2.0.so.0", "libc.so.6"}, "$ORIGIN/lib"}));
        EXPECT_THAT(d.Needed, ElementsAre("libSDL2-2.0.so.0", "libc.so.6"));
        EXPECT_EQ(d.Rpath, "$ORIGIN/lib");
        EXPECT_EQ(d.Runpath, "");
    }
    // The stand-in player as the linker made it.
    const TElfDynamic fake = ReadElfDynamic(ReadFileBytes(FAKE_PLAYER));
    EXPECT_THAT(fake.Needed, testing::Contains("libz.so.1"));
    EXPECT_THAT(fake.Rpath, HasSubstr("$ORIGIN/lib"));
}

TEST(ElfDynamicTest, DamagedFilesAreRefusedWithoutReadingPastTheirEnd) {
    const std::vector<uint8_t> good = ElfBytes({true, {"libfoo.so.1"}, "$ORIGIN/lib"});
    auto changed = [&](size_t at, uint64_t value) {
        std::vector<uint8_t> b = good;
        Put<uint64_t>(b, at, value);
        return b;
    };
    // The dynamic array's offset in the good file. Its entries are libfoo's NEEDED (0), RPATH (1),
    // STRTAB (2), STRSZ (3) and NULL (4), each 16 bytes with the value at +8.
    const size_t dynamic = 64 + 2 * 56;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<uint8_t> bigEndian = good;
    // Byte 5 of e_ident is the data encoding, and 2 declares big-endian.
    bigEndian[5] = 2;
    // Offset 32 is e_phoff, and 64 + 56 + 8 is the PT_DYNAMIC header's file offset. The value 0x10
    // lies below Base and so in no loaded segment. Dropping the last byte removes the run path's
    // closing NUL.
    const TCase cases[] = {
        {"empty", {}},
        {"not ELF", std::vector<uint8_t>(good.begin() + 1, good.end())},
        {"big-endian", bigEndian},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"program headers beyond the end", changed(32, 1u << 30)},
        {"dynamic section beyond the end", changed(64 + 56 + 8, 1u << 30)},
        {"string table at no loaded address", changed(dynamic + 16 * 2 + 8, 0x10)},
        {"name beyond the string table", changed(dynamic + 8, 1000)},
        {"string table longer than the file", changed(dynamic + 16 * 3 + 8, 1u << 20)},
        {"last name without its end", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(ReadElfDynamic(c.Bytes), EDamagedData);
    }
    // A static program has no dynamic section: nothing to load, nothing refused.
    std::vector<uint8_t> noDynamic = good;
    // The second program header's type becomes 4 (PT_NOTE), so the file has no PT_DYNAMIC header
    // at all.
    Put<uint32_t>(noDynamic, 64 + 56, 4);
    EXPECT_TRUE(ReadElfDynamic(noDynamic).Needed.empty());
}

TEST(SharedLibrariesTest, TheSystemKeepsItsCLibraryGraphicsAndSoundDrivers) {
    for (const char* system :
         {"libc.so.6",      "libm.so.6",        "libpthread.so.0",      "libdl.so.2",
          "librt.so.1",     "libresolv.so.2",   "ld-linux-x86-64.so.2", "libGL.so.1",
          "libGLX.so.0",    "libGLX_mesa.so.0", "libGLdispatch.so.0",   "libEGL.so.1",
          "libOpenGL.so.0", "libdrm.so.2",      "libX11.so.6",          "libXext.so.6",
          "libXrandr.so.2", "libxcb.so.1",      "libxcb-randr.so.0",    "libwayland-client.so.0",
          "libasound.so.2", "libpulse.so.0",    "libstdc++.so.6",       "libgcc_s.so.1"}) {
        EXPECT_TRUE(IsSystemLibrary(system)) << system;
    }
    for (const char* shipped :
         {"libSDL2-2.0.so.0", "libGLU.so.1", "libopenal.so.1", "libvorbisfile.so.3",
          "liblua5.4.so.0", "libz.so.1", "libxml2.so.2", "libmd.so.0", "libcurl.so.4"}) {
        EXPECT_FALSE(IsSystemLibrary(shipped)) << shipped;
    }
}

// A small dependency graph: samplerate and sndfile need each other, and libc, libX11 and libGL are
// system libraries.
TEST(SharedLibrariesTest, ShipsWhatTheGameNeedsAndFollowsNoSystemLibrary) {
    const std::map<std::string, std::vector<std::string>> needs = {
        {"/l/libSDL2-2.0.so.0", {"libX11.so.6", "libsamplerate.so.0", "libc.so.6"}},
        {"/l/libsamplerate.so.0", {"libc.so.6", "libsndfile.so.1"}},
        {"/l/libsndfile.so.1", {"libsamplerate.so.0"}},
    };
    const std::map<std::string, std::string> resolved = {
        {"libSDL2-2.0.so.0", "/l/libSDL2-2.0.so.0"},
        {"libsamplerate.so.0", "/l/libsamplerate.so.0"},
        {"libsndfile.so.1", "/l/libsndfile.so.1"},
        {"libc.so.6", "/l/libc.so.6"},
        {"libX11.so.6", "/l/libX11.so.6"},
        {"libGL.so.1", "/l/libGL.so.1"},
        {"libgone.so.1", ""}};
    std::vector<std::string> read;
    auto reader = [&](const std::string& path) {
        read.push_back(path);
        const auto at = needs.find(path);
        return at == needs.end() ? std::vector<std::string>{} : at->second;
    };
    const std::vector<TSharedLibrary> ship =
        LibrariesToShip({"libSDL2-2.0.so.0", "libGL.so.1", "libc.so.6"}, resolved, reader);
    std::vector<std::string> names;
    for (const TSharedLibrary& l : ship) names.push_back(l.Soname + "=" + l.Path);
    EXPECT_THAT(names, ElementsAre("libSDL2-2.0.so.0=/l/libSDL2-2.0.so.0",
                                   "libsamplerate.so.0=/l/libsamplerate.so.0",
                                   "libsndfile.so.1=/l/libsndfile.so.1"));
    // Each shipped library read once (the cycle ends), no system library read at all.
    EXPECT_EQ(read.size(), 3u);

    // libgone has an empty path in the resolved map and libunknown has no entry at all; each must
    // throw EInvalidOperation naming the library.
    for (const char* missing : {"libgone.so.1", "libunknown.so.2"}) {
        SCOPED_TRACE(missing);
        try {
            LibrariesToShip({missing}, resolved, reader);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidOperation& e) {
            EXPECT_THAT(e.what(), HasSubstr(missing));
        }
    }
}

// The vdso line and the loader's own line carry no "=>" and give no entry. A path with a space is
// kept whole, and "not found" or a relative path gives an empty path.
TEST(SharedLibrariesTest, LddOutputGivesEachLibrarysFile) {
    const std::string output =
        "\tlinux-vdso.so.1 (0x00007ffd5a7f1000)\n"
        "\tlibSDL2-2.0.so.0 => /lib/x86_64-linux-gnu/libSDL2-2.0.so.0 (0x00007f0c1a000000)\n"
        "\tlibodd.so.1 => /opt/my libs/libodd.so.1 (0x00007f0c19e00000)\n"
        "\tlibgone.so.3 => not found\n"
        "\tlibweird.so.1 => relative/libweird.so.1 (0x1)\n"
        "\t/lib64/ld-linux-x86-64.so.2 (0x00007f0c1a3b0000)\n";
    const std::map<std::string, std::string> found = ParseLddOutput(output);
    const std::map<std::string, std::string> expected = {
        {"libSDL2-2.0.so.0", "/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"},
        {"libodd.so.1", "/opt/my libs/libodd.so.1"},
        {"libgone.so.3", ""},
        {"libweird.so.1", ""}};
    EXPECT_EQ(found, expected);
}

TEST(TarGzTest, TheSameFolderGivesTheSameArchiveWithExecuteBitsKept) {
    TTempDir dir;
    const fs::path folder = dir / "game";
    fs::create_directories(folder / "lib");
    WriteFileBytes((folder / "play").string(), {'#', '!', '/', 'b', 'i', 'n'});
    // owner_all leaves the file rwx------. The listing below expects rwxr-xr-x, so the archive
    // stores modes normalised, keeping only whether a file executes.
    fs::permissions(folder / "play", fs::perms::owner_all);
    WriteFileBytes((folder / "lib" / "libz.so.1").string(), std::vector<uint8_t>(1500, 7));
    // Longer than the ustar name field: it goes through the prefix.
    const std::string deep(90, 'd');
    // "game/" plus the 90-byte folder, a slash and the 64-byte file name comes to 160 bytes,
    // beyond ustar's 100-byte name field.
    fs::create_directories(folder / deep);
    WriteFileBytes((folder / deep / (std::string(60, 'f') + ".txt")).string(), {'x'});

    WriteTarGz(folder, "game", dir / "a.tar.gz");
    // Only the file time changes between the two archives. Equal bytes show that it is not
    // recorded, and the listing shows a fixed 2000-01-01 in its place.
    fs::last_write_time(folder / "play", fs::file_time_type::clock::now() - std::chrono::hours(5));
    WriteTarGz(folder, "game", dir / "b.tar.gz");
    EXPECT_EQ(ReadFileBytes(dir / "a.tar.gz"), ReadFileBytes(dir / "b.tar.gz"));

    const std::string tar = "/usr/bin/tar";
    if (!HaveProgram(tar)) GTEST_SKIP() << "no tar to read the archive";
    // TZ=UTC keeps the listed times from shifting with the machine's zone, and --numeric-owner
    // shows the stored 0/0 rather than user names.
    const TToolRun list =
        RunTool("TZ=UTC " + tar + " --numeric-owner --full-time -tvzf " + Quoted(dir / "a.tar.gz"));
    ASSERT_EQ(list.Status, 0) << list.Output;
    EXPECT_THAT(list.Output, ContainsRegex("drwxr-xr-x 0/0 +0 2000-01-01 00:00:00 game/\n"));
    EXPECT_THAT(list.Output, ContainsRegex("-rwxr-xr-x 0/0 +6 2000-01-01 00:00:00 game/play\n"));
    EXPECT_THAT(list.Output,
                ContainsRegex("-rw-r--r-- 0/0 +1500 2000-01-01 00:00:00 game/lib/libz.so.1\n"));
    EXPECT_THAT(list.Output, HasSubstr("game/" + deep + "/" + std::string(60, 'f') + ".txt\n"));
    // Sorted: lib before play, the folder's own line before its files.
    EXPECT_LT(list.Output.find("game/lib/\n"), list.Output.find("game/lib/libz.so.1"));
    EXPECT_LT(list.Output.find("game/lib/libz.so.1"), list.Output.find("game/play"));

    const fs::path out = dir / "out";
    fs::create_directories(out);
    // Extracting checks that the content, and the execute bit, survive unpacking.
    ASSERT_EQ(RunTool(tar + " -xzf " + Quoted(dir / "a.tar.gz") + " -C " + Quoted(out)).Status, 0);
    EXPECT_EQ(ReadFileBytes(out / "game" / "lib" / "libz.so.1"), std::vector<uint8_t>(1500, 7));
    EXPECT_NE(fs::status(out / "game" / "play").permissions() & fs::perms::owner_exec,
              fs::perms::none);
}

TEST(TarGzTest, LinksAndNamesTooLongAreRefused) {
    TTempDir dir;
    const fs::path game = dir / "game";
    fs::create_directories(game);
    fs::create_symlink("/etc/passwd", game / "passwd");
    EXPECT_THROW(WriteTarGz(game, "game", dir / "a.tar.gz"), EInvalidOperation);
    fs::remove(game / "passwd");
    // "game/" plus 120 bytes has no slash after "game/" to split at, so the 120-byte name fits
    // neither the name field nor the prefix.
    WriteFileBytes((game / std::string(120, 'n')).string(), {'x'});
    EXPECT_THROW(WriteTarGz(game, "game", dir / "a.tar.gz"), EInvalidOperation);
    EXPECT_FALSE(fs::exists(dir / "a.tar.gz"));
}

// Both rows hold the columns grey 9, red 200, blue 100 and grey 9 again. The middle square is the
// 2 x 2 block of the two inner columns.
TEST(GameIconTest, TheMiddleSquareIsScaledByMeans) {
    // 4 x 2: a left half red, right half blue, middle square the two columns between.
    TIconImage image{4, 2, {}};
    const uint8_t columns[4][4] = {
        {9, 9, 9, 255}, {200, 0, 0, 255}, {0, 0, 100, 255}, {9, 9, 9, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) image.Rgba.insert(image.Rgba.end(), columns[x], columns[x] + 4);
    const TIconImage one = SquareIcon(image, 1);
    // Scaled to one pixel, this is the mean of two red and two blue pixels: R = (2 * 200 + 2 * 0)
    // / 4 = 100 and B = (2 * 0 + 2 * 100) / 4 = 50.
    EXPECT_EQ(one.Rgba, (std::vector<uint8_t>{100, 0, 50, 255}));
    const TIconImage big = SquareIcon(image, 4);
    // At 4 x 4 each source pixel covers 2 x 2, so byte 0 is the red of pixel (0, 0) and byte 14 is
    // the blue of pixel (3, 0).
    EXPECT_EQ(big.Rgba[0], 200);
    EXPECT_EQ(big.Rgba[3 * 4 + 2], 100);

    const std::vector<uint8_t> png = EncodeIconPng(big);
    const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk that must follow it.
    ASSERT_GT(png.size(), 33u);
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    if (!HaveProgram(Identify)) GTEST_SKIP() << "no ImageMagick to read the icon";
    TTempDir dir;
    WriteFileBytes(dir / "icon.png", png);
    // Asks the tool for the width, the height and the colour at (3, 0), which lies in the blue
    // half.
    const TToolRun pixel =
        RunTool(Identify + " -format '%w %h %[pixel:p{3,0}]' " + Quoted(dir / "icon.png"));
    EXPECT_THAT(pixel.Output, testing::StartsWith("4 4 srgb"));
    EXPECT_THAT(pixel.Output, HasSubstr("(0,0,100"));
}

} // namespace
