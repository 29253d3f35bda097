// The store against damaged tails, concurrent writers, odd package paths and entries that ask
// for more memory than any game needs.
#include "package/DataFile.h"

#include "common/AtomicFile.h"
#include "common/Errors.h"
#include "package/PackageJournal.h"
#include "tests/package/PackageBytes.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Maps a negative ReadEntry result to "<missing>", so a test compares absent entries and content
// as one string.
std::string Read(TDataFile& package, const std::string& folder, const std::string& name) {
    TMemoryStream content;
    if (package.ReadEntry(folder, name, content) < 0) return "<missing>";
    return content.AsString();
}

// WriteEntry's exceptions pass straight through; tests that expect a refused write depend on the
// throw escaping this helper.
void Write(TDataFile& package, const std::string& folder, const std::string& name,
           const std::string& text) {
    TMemoryStream source(text);
    package.WriteEntry(folder, name, source);
}

// Appends the tail unparsed after the whole records, so a test can put junk or stray bytes right
// behind the last record.
std::vector<uint8_t> PackageOf(const std::vector<TRawRecord>& records,
                               const std::vector<uint8_t>& tail = {}) {
    std::vector<uint8_t> bytes;
    for (const auto& r : records) AppendRecord(bytes, r);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Runs body in a child process; returns its exit status.
template <class F> int InChild(F body) {
    // The child gets a copy of the whole test process; leaving through _exit keeps it from running
    // the copied gtest state and static destructors a second time.
    pid_t child = fork();
    if (child == 0) {
        int code = 0;
        try {
            code = body();
        } catch (...) {
            // Any exception escaping body becomes code 99, which tells it apart from the codes the
            // bodies return.
            code = 99;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal yields -1, so it never equals a code that body returned.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Each case damages the package end in one way. Where WriteError is set, a write must be refused
// and every byte left as it was. In all cases Repair drops exactly that damage, after which writes
// append normally.
TEST(DataFileSafetyTest, DamagedTailsStopWritesUntilRepairDropsThem) {
    TRawRecord cutShort = Record("worlds", "world1.xml", std::string(300, 'w'));
    // The size field claims 50 bytes more than the 300 that follow, so the record runs past the
    // end of the file.
    cutShort.SizeField = int64_t(cutShort.Payload.size()) + 50;
    const struct {
        const char* Label;
        std::vector<uint8_t> Bytes;
        const char* WriteError;
        const char* Dropped;
    } cases[] = {
        {"last record cut short",
         PackageOf({Record("xml", "game.xml", "g"), cutShort}),
         "its last entry \"worlds/world1.xml\" at offset",
         "dropped entry \"worlds/world1.xml\" at offset"},
        {"a header's worth of junk",
         PackageOf({Record("xml", "game.xml", "g")}, std::vector<uint8_t>(80, ' ')),
         "Invalid file format.", "dropped 80 bytes from offset"},
        {"stray bytes", PackageOf({Record("xml", "game.xml", "g")}, std::vector<uint8_t>(9, 1)),
         nullptr, "dropped 9 stray bytes after the last record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        TTempDir dir;
        const std::string path = dir / "game.vrw";
        WriteFileBytes(path, c.Bytes);
        TDataFile package(path);
        // The stray-bytes case has no WriteError: a write there goes through, yet Repair still
        // reports the bytes.
        if (c.WriteError) {
            try {
                Write(package, "xml", "scenes.xml", "s");
                ADD_FAILURE() << "the write went through";
            } catch (const EVrwError& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.WriteError));
            }
            // A refused write must not have touched the file at all.
            EXPECT_EQ(ReadFileBytes(path), c.Bytes);
        }
        std::vector<std::string> dropped = package.Repair();
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_THAT(dropped[0], HasSubstr(c.Dropped));
        // A second Repair finds nothing left to drop.
        EXPECT_TRUE(package.Repair().empty());
        Write(package, "xml", "scenes.xml", "s");
        std::vector<std::string> list;
        package.ListEntries("xml", list);
        // The damaged record is gone and the new entry sits directly after game.xml.
        EXPECT_THAT(list, ElementsAre("game.xml", "scenes.xml"));
        EXPECT_EQ(Read(package, "xml", "game.xml"), "g");
    }
}

// Two processes open one package and interleave 8 writes of their own item entries with 8
// overwrites of one shared entry. 16 items and a single shared.xml mean no update was lost or
// stored twice. Four rounds from a fresh empty package give the writers several interleavings.
TEST(DataFileSafetyTest, TwoWritersAtOnceLoseNoUpdate) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(path);
        { TDataFile create(path); }
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = fork();
            if (writers[w] == 0) {
                try {
                    TDataFile package(path);
                    for (int i = 0; i < 8; ++i) {
                        Write(package, "items", std::to_string(w) + "-" + std::to_string(i), "x");
                        Write(package, "xml", "shared.xml", std::to_string(w));
                    }
                } catch (...) {
                    // An exception in a writer becomes exit code 3, which fails the status check
                    // below.
                    _exit(3);
                }
                _exit(0);
            }
        }
        for (pid_t writer : writers) {
            int status = 0;
            waitpid(writer, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        TDataFile package(path);
        std::vector<std::string> items;
        package.ListEntries("items", items);
        EXPECT_EQ(items.size(), 16u);
        std::vector<std::string> xml;
        package.ListEntries("xml", xml);
        // shared.xml was written 16 times by two processes, yet it must exist as one record.
        EXPECT_EQ(xml.size(), 1u);
    }
}

// The reader stays open while child processes change the file, and each of its later calls must
// show the current content.
TEST(DataFileSafetyTest, AnOpenStoreSeesWhatAnotherStoreWrote) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    TDataFile reader(path);
    Write(reader, "xml", "game.xml", "one");
    EXPECT_EQ(Read(reader, "xml", "game.xml"), "one");
    // Same size, same moment: only the content tells the versions apart.
    EXPECT_EQ(InChild([&] {
                  TDataFile writer(path);
                  Write(writer, "xml", "game.xml", "two");
                  return 0;
              }),
              0);
    // The reader cannot serve what it read before the child's write.
    EXPECT_EQ(Read(reader, "xml", "game.xml"), "two");
    EXPECT_EQ(InChild([&] {
                  TDataFile writer(path);
                  writer.DeleteEntry("xml", "game.xml");
                  Write(writer, "xml", "scenes.xml", "s");
                  return 0;
              }),
              0);
    // A deletion and an addition by another process are both visible to the open reader.
    EXPECT_EQ(Read(reader, "xml", "game.xml"), "<missing>");
    EXPECT_EQ(Read(reader, "xml", "scenes.xml"), "s");
}

// The child leaks the journal object through new and leaves with _exit, so no destructor can
// finish or remove the journal. It leaves junk written at offset 100 and the file cut to 2000
// bytes.
TEST(DataFileSafetyTest, AWriterThatDiedMidChangeIsRolledBackByTheNextOpen) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    {
        TDataFile package(path);
        Write(package, "xml", "game.xml", "g");
        Write(package, "worlds", "world1.xml", std::string(5000, 'w'));
    }
    const std::vector<uint8_t> before = ReadFileBytes(path);
    EXPECT_EQ(InChild([&] {
                  int fd = ::open(path.c_str(), O_RDWR);
                  // Journal saved, package half overwritten, then the writer is gone.
                  new TUndoJournal(JournalPathFor(dir.Path().string(), fd), fd, 40);
                  const std::string junk(3000, 'J');
                  WriteAt(fd, 100, junk.data(), int64_t(junk.size()));
                  ::ftruncate(fd, 2000);
                  _exit(0);
                  return 0;
              }),
              0);
    // Confirms the damage really reached the file before the reopen.
    ASSERT_NE(ReadFileBytes(path), before);
    // Opening the package plays the journal back: the 5000-byte entry reads again, the bytes equal
    // those from before, and no journal file remains.
    TDataFile package(path);
    EXPECT_EQ(Read(package, "worlds", "world1.xml"), std::string(5000, 'w'));
    EXPECT_EQ(ReadFileBytes(path), before);
    for (const auto& e : fs::directory_iterator(dir.Path()))
        EXPECT_THAT(e.path().filename().string(), testing::Not(HasSubstr(".journal")));
}

TEST(DataFileSafetyTest, PackagePathsKeepWhatTheyAre) {
    TTempDir dir;
    const std::string file = dir / "game.vrw";
    { TDataFile create(file); }

    // A device node is never written, whatever the permissions allow.
    const std::string device = dir / "device.vrw";
    // mknod needs privileges the test may lack; without them this part is skipped.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        TDataFile package(device);
        EXPECT_THROW(Write(package, "xml", "a.xml", "a"), EStreamError);
        // The failed write left the device node as a character device.
        EXPECT_TRUE(fs::is_character_file(device));
    }

    // No write permission: refused even where the folder and the user could write.
    const std::string readOnly = dir / "readonly.vrw";
    {
        TDataFile package(readOnly);
        Write(package, "xml", "a.xml", "a");
    }
    // Only read bits remain, the owner's included.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    {
        TDataFile package(readOnly);
        EXPECT_THROW(Write(package, "xml", "b.xml", "b"), EStreamError);
        // The refused write leaves reading intact.
        EXPECT_EQ(Read(package, "xml", "a.xml"), "a");
    }

    // A link is written through and stays a link; hard links all see the change.
    const std::string symlink = dir / "link.vrw";
    fs::create_symlink(file, symlink);
    const std::string hardlink = dir / "hard.vrw";
    fs::create_hard_link(file, hardlink);
    {
        TDataFile package(symlink);
        Write(package, "xml", "game.xml", "g");
    }
    // The write went through the link without replacing it. The hard link count staying at 2 shows
    // the file was changed in place, so hard.vrw still sees the new entry.
    EXPECT_TRUE(fs::is_symlink(symlink));
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    {
        TDataFile package(hardlink);
        EXPECT_EQ(Read(package, "xml", "game.xml"), "g");
    }

    // Another user's package keeps its owner and mode.
    if (::chown(file.c_str(), 4321, 4321) == 0) {
        ::chmod(file.c_str(), 0640);
        {
            TDataFile package(file);
            Write(package, "xml", "scenes.xml", "s");
        }
        struct stat st {};
        ::stat(file.c_str(), &st);
        // Changing a package owned by another user keeps its owner and its 0640 mode.
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }

    // A name near the file-system limit still leaves room for the journal.
    const std::string longName = dir / (std::string(250, 'n') + ".vrw");
    {
        // The name is 254 characters long.
        TDataFile package(longName);
        Write(package, "xml", "game.xml", "g");
        EXPECT_EQ(Read(package, "xml", "game.xml"), "g");
    }
    // No journal file is left in the folder after any of the writes above.
    for (const auto& e : fs::directory_iterator(dir.Path()))
        EXPECT_THAT(e.path().filename().string(), testing::Not(HasSubstr(".journal")));
}

TEST(DataFileSafetyTest, AWriteRemovesTempFilesOfDeadWritersOnly) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    WritePackageFile(path, {{"xml", "game.xml", {'g'}}});
    // Keeps the temp-file prefix of the package but gives it a suffix held by no live writer, so
    // the next write takes it for a dead writer's leftover.
    std::string stale = AtomicTempPrefix(path);
    stale.replace(stale.size() - 6, 6, "abc123");
    WriteFileBytes(stale, std::vector<uint8_t>(1000, 0));
    // alive holds its own temp file, which the write must leave in place.
    TAtomicFile alive(path);
    TDataFile package(path);
    Write(package, "xml", "scenes.xml", "s");
    EXPECT_FALSE(fs::exists(stale));
    int temps = 0;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        temps += e.path().filename().string().find(".tmp-") != std::string::npos;
    // Only alive's temp file remains.
    EXPECT_EQ(temps, 1);
}

TEST(DataFileSafetyTest, LookupsInAPackageOfManyEntriesUseTheIndex) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    std::vector<TPackageEntry> entries;
    // 10000 entries in one folder, each with a one-byte payload.
    for (int i = 0; i < 10000; ++i) entries.push_back({"items", std::to_string(i) + ".xml", {'x'}});
    WritePackageFile(path, entries);
    TDataFile package(path);
    const auto start = std::chrono::steady_clock::now();
    TEntryHeader header;
    // Looking up in reverse order puts each entry as far as possible from the front of the file.
    for (int i = 9999; i >= 0; --i)
        ASSERT_TRUE(package.FindEntry("items", std::to_string(i) + ".xml", header));
    // A scan per lookup reads 50 million headers here; the index answers at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(DataFileSafetyTest, EntriesLargerThanTheirFolderAllowsAreRefusedBeforeAllocating) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    // Sets the first 32-bit little-endian field of the packed data to 0x7FFFFFFF. The error
    // message reads it as the unpacked size, 2147483647 bytes, far above the 33554432 allowed for
    // worlds.
    std::vector<uint8_t> bomb = Packed("<a/>");
    SetLE32(bomb.data(), 0x7FFFFFFF);
    TRawRecord huge{"worlds", "world1.xml", bomb};
    // 80 << 20 is 83886080 stored bytes, which the message shows is too many for soundfx.
    TRawRecord stored{"soundfx", "boom.wav", std::vector<uint8_t>(80 << 20, 0)};
    WriteFileBytes(path, PackageOf({huge, stored}));
    TDataFile package(path);
    const struct {
        const char* Folder;
        const char* Name;
        const char* Message;
    } cases[] = {
        {"worlds", "world1.xml",
         "Entry \"worlds/world1.xml\" is too large: 2147483647 bytes unpacked, more than the "
         "33554432 bytes"},
        {"soundfx", "boom.wav", "Entry \"soundfx/boom.wav\" is too large: 83886080 bytes stored"},
    };
    for (const auto& c : cases) {
        TMemoryStream content;
        try {
            package.ReadEntry(c.Folder, c.Name, content);
            ADD_FAILURE() << "no error";
        } catch (const EDamagedData& e) {
            EXPECT_THAT(e.what(), testing::StartsWith(c.Message));
        }
        // After the error, EntryBeingRead still names the entry that failed.
        EXPECT_EQ(EntryBeingRead(), std::string(c.Folder) + "/" + c.Name);
    }
    // One byte over the items limit is refused on write with EInvalidOperation, not EDamagedData.
    TMemoryStream big(std::vector<uint8_t>(size_t(EntrySizeLimit("items")) + 1, ' '));
    EXPECT_THROW(package.WriteEntry("items", "1.xml", big), EInvalidOperation);
}
