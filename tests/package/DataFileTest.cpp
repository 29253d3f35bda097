/*
 * These tests check TDataFile against one package file in a temporary folder: the byte layout of
 * written records, how folder and name lookups match, how writes, replacements and deletions
 * reshape the file, and which errors damaged or foreign files raise. The fixture builds each
 * starting file from raw records with AppendRecord, so every test begins from exact bytes. It then
 * opens a TDataFile on that file and checks results against FileBytes or against the entry order
 * Entries reports. Read and Write carry one entry's text in a TMemoryStream, and Read turns a
 * negative ReadEntry result into "<missing>".
 */
#include "package/DataFile.h"

#include "common/Errors.h"
#include "tests/package/PackageBytes.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

class DataFileTest : public testing::Test {
protected:
    TTempDir Dir;
    // Initialized after Dir because members initialize in declaration order; moving Dir below this
    // line would use it before it exists.
    std::string PackagePath = Dir / "game.vrw";

    // Tail bytes go in unparsed after the last record, for stray-byte and junk cases.
    void WritePackage(const std::vector<TRawRecord>& records, std::vector<uint8_t> tail = {}) {
        std::vector<uint8_t> bytes;
        for (const auto& r : records) AppendRecord(bytes, r);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        WriteFileBytes(PackagePath, bytes);
    }

    std::vector<uint8_t> FileBytes() { return ReadFileBytes(PackagePath); }

    static std::string Read(TDataFile& package, const std::string& folder,
                            const std::string& name) {
        TMemoryStream content;
        if (package.ReadEntry(folder, name, content) < 0) return "<missing>";
        return content.AsString();
    }

    static void Write(TDataFile& package, const std::string& folder, const std::string& name,
                      const std::string& text) {
        TMemoryStream source(text);
        package.WriteEntry(folder, name, source);
    }

    // Lists every record as "folder/name" in file order, with the spelling stored in the file.
    static std::vector<std::string> Order(TDataFile& package) {
        std::vector<std::string> order;
        for (const auto& e : package.Entries()) order.push_back(e.Folder + "/" + e.Name);
        return order;
    }
};

} // namespace

// Opening a path that does not exist creates a zero-byte file. Lookups then miss, ListEntries
// clears whatever the vector held, and ReadEntry returns -1 without writing to the stream.
TEST_F(DataFileTest, NewPackageIsCreatedEmptyAndHoldsNothing) {
    TDataFile package(PackagePath);
    EXPECT_TRUE(std::filesystem::exists(PackagePath));
    TEntryHeader header;
    EXPECT_FALSE(package.FindEntry("xml", "game.xml", header));
    std::vector<std::string> list{"stale"};
    package.ListEntries("xml", list);
    EXPECT_TRUE(list.empty());
    TMemoryStream content;
    EXPECT_EQ(package.ReadEntry("xml", "game.xml", content), -1);
    EXPECT_EQ(content.Size(), 0);
    EXPECT_TRUE(FileBytes().empty());
}

// WriteRawEntry stores the given bytes untouched and returns their count. WriteEntry packs the
// whole source from its start, although its position is 5, returns the packed size and restores
// the position to 5.
TEST_F(DataFileTest, WrittenEntryIsAHeaderFollowedByTheCompressedStream) {
    {
        TDataFile package(PackagePath);
        EXPECT_EQ(package.WriteRawEntry("xml", "game.xml", 3, "abc"), 3);
        TMemoryStream source(std::string("hello"));
        source.SetPosition(5);
        int32_t stored = package.WriteEntry("worlds", "world1.xml", source);
        EXPECT_EQ(stored, static_cast<int32_t>(Packed("hello").size()));
        EXPECT_EQ(source.Position(), 5);
    }
    std::vector<uint8_t> expected;
    AppendRecord(expected, {"xml", "game.xml", {'a', 'b', 'c'}});
    AppendRecord(expected, Record("worlds", "world1.xml", "hello"));
    EXPECT_EQ(FileBytes(), expected);
    // Header fields at their offsets: magic 274, zero-padded names, size.
    EXPECT_THAT(std::vector<uint8_t>(expected.begin(), expected.begin() + 8),
                ElementsAre(0x12, 0x01, 0, 0, 'x', 'm', 'l', 0));
}

// Matching ignores case, also for bytes above 0x7F, since 0xC9 finds 0xE9. An empty name picks the
// folder's first record in file order, such as Wall.BMP for "textures". An empty folder only
// matches records whose folder is empty, and prefixes never match.
TEST_F(DataFileTest, MatchingIgnoresCaseAndAnEmptyNameMatchesTheFolder) {
    WritePackage({Record("Textures", "Wall.BMP", "wall"), Record("xml", "game.xml", "game"),
                  Record("textures", "floor.tga", "floor"), Record("", "loose", "loose"),
                  Record("\xC9t\xC9", "\xC9", "latin")});
    TDataFile package(PackagePath);
    const struct {
        const char* Folder;
        const char* Name;
        const char* Content;
    } cases[] = {
        {"textures", "wall.bmp", "wall"},
        {"TEXTURES", "FLOOR.TGA", "floor"},
        {"textures", "", "wall"},
        {"xml", "", "game"},
        {"", "", "loose"},
        {"", "game.xml", "<missing>"},
        {"xml", "game", "<missing>"},
        {"xm", "game.xml", "<missing>"},
        {"\xE9t\xE9", "\xE9", "latin"},
        {"sounds", "", "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Folder) + "/" + c.Name);
        EXPECT_EQ(Read(package, c.Folder, c.Name), c.Content);
        EXPECT_EQ(package.EntryExists(c.Folder, c.Name), std::string(c.Content) != "<missing>");
    }
}

TEST_F(DataFileTest, FindEntryReturnsTheHeader) {
    WritePackage({Record("xml", "game.xml", "game"), Record("xml", "scenes.xml", "scenes")});
    TDataFile package(PackagePath);
    TEntryHeader header;
    // A match returns the header as stored: its spelling, not the query's, and the packed size.
    ASSERT_TRUE(package.FindEntry("XML", "SCENES.XML", header));
    EXPECT_EQ(header.Magic, 274);
    EXPECT_EQ(header.Folder, "xml");
    EXPECT_EQ(header.Name, "scenes.xml");
    EXPECT_EQ(header.Size, static_cast<int32_t>(Packed("scenes").size()));
}

// The folder matches without case, the list is replaced rather than appended to, and duplicates
// keep their file order.
TEST_F(DataFileTest, ListEntriesGivesTheFolderInFileOrderWithDuplicates) {
    WritePackage({Record("items", "2.xml", "a"), Record("events", "1.xml", "b"),
                  Record("ITEMS", "1.xml", "c"), Record("items", "2.xml", "d")});
    TDataFile package(PackagePath);
    std::vector<std::string> list{"stale"};
    package.ListEntries("items", list);
    EXPECT_THAT(list, ElementsAre("2.xml", "1.xml", "2.xml"));
}

TEST_F(DataFileTest, ReplacingAnEntryKeepsOneCopyUnderTheNewSpellingAtTheEnd) {
    TDataFile package(PackagePath);
    Write(package, "items", "3.xml", "s");
    Write(package, "xml", "game.xml", "g");
    Write(package, "ITEMS", "3.XML", "t");
    // Replacing removes the old record and appends the new one at the end under the spelling of
    // the write.
    EXPECT_THAT(Order(package), ElementsAre("xml/game.xml", "ITEMS/3.XML"));
    EXPECT_EQ(Read(package, "items", "3.xml"), "t");
}

// The empty name resolves to skin.tga, which is removed, and the new record is appended with an
// empty name. A later empty-name read then resolves to font.tga, now the folder's first record.
TEST_F(DataFileTest, WriteRawEntryWithAnEmptyNameReplacesTheFoldersFirstEntry) {
    WritePackage({Record("gui", "skin.tga", "skin"), Record("gui", "font.tga", "font")});
    TDataFile package(PackagePath);
    std::vector<uint8_t> payload = Packed("anonymous");
    package.WriteRawEntry("gui", "", static_cast<int32_t>(payload.size()), payload.data());
    EXPECT_THAT(Order(package), ElementsAre("gui/font.tga", "gui/"));
    EXPECT_EQ(Read(package, "gui", ""), "font");
    // The folder's first entry is now the last one of the file: replaced there, its old name
    // is gone.
    package.DeleteEntry("gui", "");
    package.WriteRawEntry("gui", "", static_cast<int32_t>(payload.size()), payload.data());
    EXPECT_THAT(Order(package), ElementsAre("gui/"));
    EXPECT_FALSE(package.EntryExists("gui", "font.tga"));
}

// With two case-variant duplicates, every operation acts on the first. The write removes
// "game.xml" and appends "third" at the end, so "GAME.XML" becomes first and reads back "second".
// Deleting it leaves "third".
TEST_F(DataFileTest, DuplicatesAreFoundReadAndDeletedFirstAndAWriteReplacesTheFirst) {
    WritePackage({Record("xml", "game.xml", "first"), Record("xml", "GAME.XML", "second")});
    TDataFile package(PackagePath);
    EXPECT_EQ(Read(package, "xml", "game.xml"), "first");
    Write(package, "xml", "game.xml", "third");
    EXPECT_THAT(Order(package), ElementsAre("xml/GAME.XML", "xml/game.xml"));
    EXPECT_EQ(Read(package, "xml", "game.xml"), "second");
    package.DeleteEntry("xml", "game.xml");
    EXPECT_EQ(Read(package, "xml", "game.xml"), "third");
}

// Deleting a missing entry leaves the bytes untouched. Deleting a middle record moves the records
// after it forward, deleting the last truncates the file, and deleting the only record leaves zero
// bytes.
TEST_F(DataFileTest, DeletingShiftsTheTailAndTruncates) {
    WritePackage({Record("a", "1", "one"), Record("a", "2", "two"), Record("a", "3", "three")});
    const std::vector<uint8_t> original = FileBytes();
    TDataFile package(PackagePath);
    package.DeleteEntry("a", "9");
    EXPECT_EQ(FileBytes(), original);
    package.DeleteEntry("a", "2");
    EXPECT_THAT(Order(package), ElementsAre("a/1", "a/3"));
    EXPECT_EQ(Read(package, "a", "3"), "three");
    package.DeleteEntry("a", "3");
    std::vector<uint8_t> onlyFirst;
    AppendRecord(onlyFirst, Record("a", "1", "one"));
    EXPECT_EQ(FileBytes(), onlyFirst);
    package.DeleteEntry("a", "1");
    EXPECT_TRUE(FileBytes().empty());
}

// Unpacked content is written from position 6, over "--" and past the old end, so the position
// ends at 6 + 7 = 13. The return value is the stored size, not the 7 unpacked bytes.
TEST_F(DataFileTest, ReadEntryAppendsAtTheDestinationsPositionAndReturnsTheStoredSize) {
    WritePackage({Record("xml", "game.xml", "content")});
    TDataFile package(PackagePath);
    TMemoryStream destination(std::string("prefix--"));
    destination.SetPosition(6);
    EXPECT_EQ(package.ReadEntry("xml", "game.xml", destination),
              static_cast<int32_t>(Packed("content").size()));
    EXPECT_EQ(destination.AsString(), "prefixcontent");
    EXPECT_EQ(destination.Position(), 13);
}

// 36 characters fit in a header name and 37 are refused, for folder and name alike, as is an
// embedded NUL. No refused write changes the file.
TEST_F(DataFileTest, NamesOfThirtySixCharactersSurviveAndLongerOnesAreRefused) {
    const std::string longest(36, 'n');
    TDataFile package(PackagePath);
    Write(package, longest, longest, "x");
    EXPECT_THAT(Order(package), ElementsAre(longest + "/" + longest));
    EXPECT_EQ(Read(package, longest, longest), "x");
    TMemoryStream source(std::string("y"));
    EXPECT_THROW(package.WriteEntry("xml", longest + "n", source), EInvalidOperation);
    EXPECT_THROW(package.WriteEntry(longest + "n", "x", source), EInvalidOperation);
    EXPECT_THROW(package.WriteEntry("xml", std::string("a\0b", 3), source), EInvalidOperation);
    EXPECT_THAT(Order(package), ElementsAre(longest + "/" + longest));
}

// The second record carries magic 275. Any operation that must scan past the first record reaches
// it and throws "Invalid file format.", and the file stays unchanged.
TEST_F(DataFileTest, BadMagicFailsEveryOperationWithInvalidFileFormat) {
    TRawRecord bad = Record("xml", "scenes.xml", "s");
    bad.Magic = 275;
    WritePackage({Record("xml", "game.xml", "g"), bad});
    const std::vector<uint8_t> original = FileBytes();
    TDataFile package(PackagePath);
    TEntryHeader header;
    TMemoryStream stream;
    const std::function<void()> operations[] = {
        [&] { package.FindEntry("xml", "scenes.xml", header); },
        [&] { package.EntryExists("worlds", ""); },
        [&] { package.ReadEntry("xml", "nothing", stream); },
        [&] { package.WriteEntry("xml", "new.xml", stream); },
        [&] { package.WriteRawEntry("xml", "new.xml", 0, ""); },
        [&] { package.DeleteEntry("xml", "nothing"); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "Invalid file format.");
        }
    }
    std::vector<std::string> list;
    EXPECT_THROW(package.ListEntries("xml", list), EInvalidOperation);
    // ListEntries throws, but the vector keeps the match found before the bad record.
    EXPECT_THAT(list, ElementsAre("game.xml"));
    // game.xml still reads, because the lookup stops at the first record before reaching the bad
    // one.
    EXPECT_EQ(Read(package, "xml", "game.xml"), "g");
    EXPECT_EQ(FileBytes(), original);
}

// Bytes that do not begin with a record are no package, however few: every operation says so,
// naming the file, instead of reading it as a package without entries, and nothing, repair
// included, changes the file.
TEST_F(DataFileTest, AFileThatDoesNotBeginWithARecordIsNoPackage) {
    const std::string text = "hello, not a package";
    const struct {
        const char* Label;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"a short text", std::vector<uint8_t>(text.begin(), text.end())},
        {"one byte", {0x12}},
        {"a record's magic alone", {0x12, 0x01, 0x00, 0x00}},
        {"a longer text", std::vector<uint8_t>(200, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        WriteFileBytes(PackagePath, c.Bytes);
        TDataFile package(PackagePath);
        TMemoryStream stream;
        std::vector<std::string> list;
        const std::function<void()> operations[] = {
            [&] { package.ReadEntry("xml", "game.xml", stream); },
            [&] { package.ListEntries("xml", list); },
            [&] { package.Entries(); },
            [&] { Write(package, "xml", "game.xml", "g"); },
            [&] { package.Repair(); },
        };
        for (const auto& operation : operations) {
            try {
                operation();
                ADD_FAILURE() << "no error";
            } catch (const EInvalidOperation& e) {
                // The message quotes the full package path.
                EXPECT_THAT(e.what(), testing::HasSubstr("\"" + PackagePath +
                                                         "\" is not a Mossgate package"));
            }
            EXPECT_EQ(FileBytes(), c.Bytes);
        }
    }
}

// Repair keeps the whole records at the start; with none whole it would keep nothing.
TEST_F(DataFileTest, RepairLeavesAPackageWhoseFirstRecordIsNotWhole) {
    // The only record claims 50 bytes past the end; the second case has size -1.
    TRawRecord cut = Record("worlds", "world1.xml", std::string(300, 'w'));
    cut.SizeField = int64_t(cut.Payload.size()) + 50;
    TRawRecord negative = Record("xml", "game.xml", "g");
    negative.SizeField = -1;
    for (const TRawRecord& first : {cut, negative}) {
        SCOPED_TRACE(first.Name);
        WritePackage({first});
        const std::vector<uint8_t> original = FileBytes();
        TDataFile package(PackagePath);
        try {
            package.Repair();
            ADD_FAILURE() << "repaired";
        } catch (const EDamagedData& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("its first entry is not whole"));
        }
        // Repair throws instead of cutting the file to nothing, and the file keeps all its bytes.
        EXPECT_EQ(FileBytes(), original);
    }
}

TEST_F(DataFileTest, StrayBytesAfterTheLastRecordAreTheEndOfThePackage) {
    // 1, 40 and 79 bytes are all fewer than an 80-byte header, so they are taken as the end of the
    // package; 80 bytes is the format error tested further down.
    for (size_t stray : {1u, 40u, 79u}) {
        SCOPED_TRACE(stray);
        WritePackage({Record("xml", "game.xml", "g")}, std::vector<uint8_t>(stray, 0xAB));
        TDataFile package(PackagePath);
        std::vector<std::string> list;
        package.ListEntries("xml", list);
        EXPECT_THAT(list, ElementsAre("game.xml"));
        EXPECT_EQ(Read(package, "xml", "scenes.xml"), "<missing>");
        // A write must not leave the new record behind the stray bytes, out of reach.
        Write(package, "xml", "scenes.xml", "s");
        EXPECT_EQ(Read(package, "xml", "scenes.xml"), "s");
        // The new record follows game.xml directly, so the stray bytes no longer sit between
        // records.
        EXPECT_THAT(Order(package), ElementsAre("xml/game.xml", "xml/scenes.xml"));
    }
}

// Each case ends in one kind of damage, and the error starts with "Damaged package" and the
// damaged entry's name. A lookup for "other" scans into the negative size; the other two cases
// read the damaged entry itself.
TEST_F(DataFileTest, DamagedRecordsGiveErrorsNamingTheEntry) {
    TRawRecord negative = Record("xml", "scenes.xml", "s");
    negative.SizeField = -5;
    TRawRecord cutShort = Record("worlds", "world1.xml", std::string(5000, 'w'));
    cutShort.SizeField = int64_t(cutShort.Payload.size()) + 100;
    TRawRecord huge = Record("worlds", "world2.xml", "w");
    huge.SizeField = 0x7FFFFFF0;
    // The payload's leading length field is damaged while its header is whole.
    TRawRecord badStream{"items", "1.xml", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}};
    const struct {
        const char* Label;
        std::vector<TRawRecord> Records;
        const char* Folder;
        const char* Name;
        const char* Message;
    } cases[] = {
        {"negative size",
         {Record("xml", "game.xml", "g"), negative},
         "xml",
         "other",
         "Damaged package: entry \"xml/scenes.xml\" at offset"},
        {"cut short",
         {Record("xml", "game.xml", "g"), cutShort},
         "worlds",
         "world1.xml",
         "Damaged package: entry \"worlds/world1.xml\" is cut short"},
        {"negative length prefix",
         {badStream},
         "items",
         "1.xml",
         "Damaged package: entry \"items/1.xml\": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        WritePackage(c.Records);
        TDataFile package(PackagePath);
        TMemoryStream content;
        try {
            package.ReadEntry(c.Folder, c.Name, content);
            ADD_FAILURE() << "no error";
        } catch (const EDamagedData& e) {
            EXPECT_THAT(e.what(), testing::StartsWith(c.Message));
        }
        // game.xml still reads where it comes before the damage. In the badStream case the only
        // record is items/1.xml, so the lookup misses without error, because the header scan never
        // decodes payloads.
        EXPECT_EQ(Read(package, "xml", "game.xml"), c.Records.size() > 1 ? "g" : "<missing>");
    }
}

// A size of 1 << 30 runs far past the end. The record's header is still found, a miss returns
// false instead of throwing, and the earlier record reads normally.
TEST_F(DataFileTest, RecordRunningPastTheEndHidesNothingBeforeIt) {
    TRawRecord cutShort = Record("worlds", "world1.xml", "w");
    cutShort.SizeField = 1 << 30;
    WritePackage({Record("xml", "game.xml", "g"), cutShort});
    TDataFile package(PackagePath);
    EXPECT_TRUE(package.EntryExists("worlds", "world1.xml"));
    EXPECT_FALSE(package.EntryExists("worlds", "world2.xml"));
    EXPECT_EQ(Read(package, "xml", "game.xml"), "g");
}

// 80 bytes of spaces fill a whole header. The first record still reads, but a miss scans into the
// junk and throws.
TEST_F(DataFileTest, GarbageOfAHeaderOrMoreAfterTheLastRecordIsAFormatError) {
    WritePackage({Record("xml", "game.xml", "g")}, std::vector<uint8_t>(80, 0x20));
    TDataFile package(PackagePath);
    EXPECT_EQ(Read(package, "xml", "game.xml"), "g");
    EXPECT_THROW(package.EntryExists("xml", "scenes.xml"), EInvalidOperation);
}

// The second record's payload {1, 2} is too short to give an unpacked size, so -1 is reported.
TEST_F(DataFileTest, EntriesListsEveryRecordWithItsSizes) {
    TRawRecord cutShort{"gui", "font.fnt", {1, 2}};
    WritePackage({Record("xml", "game.xml", "hello"), cutShort});
    TDataFile package(PackagePath);
    std::vector<TEntryInfo> entries = package.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].UnpackedSize, 5);
    EXPECT_EQ(entries[0].StoredSize, static_cast<int32_t>(Packed("hello").size()));
    // Its offset is 80 + the first stored size, which shows each header takes 80 bytes.
    EXPECT_EQ(entries[1].Offset, 80 + entries[0].StoredSize);
    EXPECT_EQ(entries[1].UnpackedSize, -1);
}

// The constructor creates no folders; a path whose folder is missing throws EStreamError.
TEST_F(DataFileTest, AMissingFolderIsAStreamError) {
    EXPECT_THROW(TDataFile(Dir / "no/such/folder/game.vrw"), EStreamError);
}
