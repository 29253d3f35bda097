/*
 * Checks that a memory stream zero-fills a gap left by seeking past its end and reports short
 * reads, that a missing file's stream error names the path, and that an atomic file leaves its
 * target unchanged until Commit, drops uncommitted writes without a leftover temporary, and keeps
 * the replaced file's permissions.
 */
#include "common/Stream.h"
#include "common/AtomicFile.h"
#include "common/Errors.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(MemoryStreamTest, WritingPastTheEndAfterASeekFillsTheGapWithZeros) {
    TMemoryStream s;
    s.WriteString("ab");
    s.SetPosition(5);
    s.WriteString("c");
    // Writing at 5 after "ab" fills bytes 2 to 4 with zeros; the explicit length keeps the
    // embedded zeros in the expected string.
    EXPECT_EQ(s.AsString(), std::string("ab\0\0\0c", 6));
    EXPECT_EQ(s.Position(), 6);
}

TEST(MemoryStreamTest, ReadStopsAtTheEndAndReadBufferRaisesWhenShort) {
    TMemoryStream s(std::string("xyz"));
    char buf[8];
    s.SetPosition(1);
    // From position 1 only "yz" remain, so Read returns 2, then 0 at the end, without raising.
    EXPECT_EQ(s.Read(buf, 8), 2);
    EXPECT_EQ(s.Read(buf, 8), 0);
    s.SetPosition(0);
    // Four bytes are asked of three, so ReadBuffer raises where Read would return short.
    EXPECT_THROW(s.ReadBuffer(buf, 4), EStreamError);
    EXPECT_THROW(s.Seek(-1, TSeekOrigin::Begin), EStreamError);
}

TEST(FileStreamTest, MissingFileRaisesAStreamErrorNamingIt) {
    TTempDir dir;
    try {
        TFileStream f(dir / "nope", TFileMode::OpenRead);
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("nope"), std::string::npos);
    }
}

TEST(AtomicFileTest, TargetChangesOnlyOnCommitAndNoTemporaryIsLeft) {
    TTempDir dir;
    std::string target = dir / "game.vrw";
    WriteFileBytes(target, {1, 2, 3});
    {
        TAtomicFile file(target);
        file.Write("new", 3);
        EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
        file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
    {
        TAtomicFile abandoned(target);
        abandoned.Write("lost", 4);
    }
    EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
    // The target is the directory's only file, so neither writer left a temporary behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(AtomicFileTest, CommitKeepsThePermissionsOfTheFileItReplaces) {
    TTempDir dir;
    std::string target = dir / "game.vrw";
    WriteFileBytes(target, {1});
    chmod(target.c_str(), 0640);
    TFileStream old(target, TFileMode::OpenRead);
    TAtomicFile file(target);
    file.Write("x", 1);
    // Commit gets the handle of the file it replaces, whose 0640 mode the new target must keep.
    file.Commit(old.Handle());
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
