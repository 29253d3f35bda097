// The undo journal against other users of a shared folder, links and hard links, and readers
// against a writer that stops while it holds the package.
#include "package/DataFile.h"

#include "common/Errors.h"
#include "package/PackageJournal.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

constexpr uid_t Nobody = 65534;

std::string Read(TDataFile& package, const std::string& folder, const std::string& name) {
    TMemoryStream content;
    if (package.ReadEntry(folder, name, content) < 0) return "<missing>";
    return content.AsString();
}

void Write(TDataFile& package, const std::string& folder, const std::string& name,
           const std::string& text) {
    TMemoryStream source(text);
    package.WriteEntry(folder, name, source);
}

// Runs body in a child process as user and group nobody; true when it succeeded.
bool AsNobody(const std::function<bool()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        bool ok = false;
        if (::setgroups(0, nullptr) == 0 && ::setresgid(Nobody, Nobody, Nobody) == 0 &&
            ::setresuid(Nobody, Nobody, Nobody) == 0) {
            try {
                ok = body();
            } catch (...) {
            }
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string JournalOf(const std::string& package) {
    const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
    std::string path = JournalPathFor(fs::path(package).parent_path().string(), fd);
    ::close(fd);
    return path;
}

// A whole journal of the package as it is now: what a writer saves before changing it.
std::vector<uint8_t> JournalBytesNow(const std::string& package, const std::string& scratch) {
    const int fd = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> bytes;
    {
        TUndoJournal journal(scratch, fd, 0);
        bytes = ReadFileBytes(scratch);
        journal.Commit();
    }
    ::close(fd);
    return bytes;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder where every user may create files, like /tmp.
class SharedFolderJournalTest : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "planting files as another user needs root";
        fs::permissions(Dir.Path(), fs::perms(0755));
        fs::create_directory(Shared);
        fs::permissions(Shared, fs::perms(01777));
    }
    TTempDir Dir;
    fs::path Shared = Dir.Path() / "shared";
};

} // namespace

// Another user who can create files beside the package plants a journal that would take the
// package back to an older content (or make it anything at all): no read or write applies it.
TEST_F(SharedFolderJournalTest, JournalsOthersCouldHaveWrittenAreRefusedNotApplied) {
    const struct {
        const char* Label;
        std::function<bool(const std::string& journal, const std::vector<uint8_t>& bytes,
                           const fs::path& aside)>
            Plant;
        const char* Reason;
    } cases[] = {
        {"written by another user",
         [](const std::string& journal, const std::vector<uint8_t>& bytes, const fs::path&) {
             return AsNobody([&] {
                 WriteFileBytes(journal, bytes);
                 return true;
             });
         },
         "it belongs to user 65534"},
        {"another user's link to a journal of the owner",
         [](const std::string& journal, const std::vector<uint8_t>& bytes, const fs::path& aside) {
             WriteFileBytes(aside.string(), bytes);
             ::chmod(aside.c_str(), 0600);
             return AsNobody([&] { return ::symlink(aside.c_str(), journal.c_str()) == 0; });
         },
         "it is a symbolic link"},
        {"one that others may write",
         [](const std::string& journal, const std::vector<uint8_t>& bytes, const fs::path&) {
             WriteFileBytes(journal, bytes);
             return ::chmod(journal.c_str(), 0666) == 0;
         },
         "users other than its owner may write it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string path = (Shared / (std::string(c.Label).substr(0, 5) + ".vrw")).string();
        {
            TDataFile package(path);
            Write(package, "xml", "game.xml", "first");
        }
        ::chmod(path.c_str(), 0644);
        const std::vector<uint8_t> old = JournalBytesNow(path, Dir / "snapshot");
        {
            TDataFile package(path);
            Write(package, "xml", "game.xml", "second");
        }
        const std::string journal = JournalOf(path);
        ASSERT_TRUE(c.Plant(journal, old, Dir.Path() / "aside.journal"));
        const std::vector<uint8_t> before = ReadFileBytes(path);

        const std::function<void(TDataFile&)> operations[] = {
            [](TDataFile& p) { Read(p, "xml", "game.xml"); },
            [](TDataFile& p) { p.Entries(); },
            [](TDataFile& p) { Write(p, "xml", "scenes.xml", "s"); },
        };
        for (const auto& operation : operations) {
            TDataFile package(path);
            try {
                operation(package);
                ADD_FAILURE() << "the journal was not refused";
            } catch (const EStreamError& e) {
                EXPECT_THAT(e.what(), HasSubstr("\"" + journal + "\""));
                EXPECT_THAT(e.what(), HasSubstr(c.Reason));
            }
            EXPECT_EQ(ReadFileBytes(path), before);
        }
        EXPECT_TRUE(Exists(journal)) << "left for its owner to judge";
        fs::remove(journal);
        TDataFile package(path);
        EXPECT_EQ(Read(package, "xml", "game.xml"), "second");
    }
}

// A link planted where the journal goes would have a write create or overwrite whatever it
// leads to.
TEST_F(SharedFolderJournalTest, AJournalIsNeverWrittenThroughALink) {
    for (bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists ? "a file the link leads to" : "a new file the link names");
        const std::string path = (Shared / "game.vrw").string();
        fs::remove(path);
        {
            TDataFile package(path);
            Write(package, "xml", "game.xml", "g");
        }
        const fs::path target = Dir.Path() / "precious";
        fs::remove(target);
        if (targetExists) WriteFileBytes(target.string(), {'k', 'e', 'e', 'p'});
        const std::string journal = JournalOf(path);
        ASSERT_TRUE(AsNobody([&] { return ::symlink(target.c_str(), journal.c_str()) == 0; }));
        const std::vector<uint8_t> before = ReadFileBytes(path);

        TDataFile package(path);
        EXPECT_THROW(Write(package, "xml", "scenes.xml", "s"), EStreamError);
        // Even when the link appears after the store looked: the journal is only created anew.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_THROW(TUndoJournal(journal, fd, 0), EStreamError);
        ::close(fd);

        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_EQ(fs::exists(target), targetExists);
        if (targetExists) {
            EXPECT_EQ(ReadFileBytes(target.string()), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
        }
        fs::remove(journal);
    }
}

// A writer killed while changing the package through one name: the next open through another
// name rolls it back, and the first name afterwards finds no journal to roll back again.
TEST(PackageJournalTest, EveryNameOfAPackageFindsTheJournalOfADeadWriter) {
    TTempDir dir;
    const std::string first = dir / "game.vrw";
    const std::string second = dir / "same-game.vrw";
    {
        TDataFile package(first);
        Write(package, "xml", "game.xml", "g");
        Write(package, "worlds", "world1.xml", std::string(5000, 'w'));
    }
    fs::create_hard_link(first, second);
    const std::vector<uint8_t> before = ReadFileBytes(first);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(first.c_str(), O_RDWR);
        // Journal saved, package half overwritten, then the writer is gone.
        new TUndoJournal(JournalPathFor(dir.Path().string(), fd), fd, 40);
        const std::string junk(3000, 'J');
        WriteAt(fd, 100, junk.data(), int64_t(junk.size()));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_NE(ReadFileBytes(first), before);
    {
        TDataFile package(second);
        EXPECT_EQ(Read(package, "worlds", "world1.xml"), std::string(5000, 'w'));
        Write(package, "xml", "game.xml", "newer");
    }
    TDataFile package(first);
    EXPECT_EQ(Read(package, "xml", "game.xml"), "newer");
    EXPECT_EQ(Read(package, "worlds", "world1.xml"), std::string(5000, 'w'));
}

namespace {

// Records how a read waited; Resume (when set) runs once the wait passed half a second.
class TRecordingWaiter : public TPackageWaiter {
public:
    bool Waiting(double seconds) override {
        Calls.push_back(seconds);
        if (seconds < 0.5) return true;
        if (!Resume) return false;
        Resume();
        Resume = nullptr;
        return true;
    }
    void Done() override { ++DoneCount; }
    std::vector<double> Calls;
    int DoneCount = 0;
    std::function<void()> Resume;
};

} // namespace

// A writer stopped (SIGSTOP) while it holds the package: a reader with a waiter waits for as
// long as the waiter says, with no limit of its own, and reads once the writer has gone on.
TEST(PackageJournalTest, AReaderWaitsForAStoppedWriterForAsLongAsItsWaiterSays) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    {
        TDataFile package(path);
        Write(package, "xml", "game.xml", "g");
    }
    for (bool keepWaiting : {true, false}) {
        SCOPED_TRACE(keepWaiting ? "the waiter waits on" : "the waiter gives up");
        const pid_t writer = fork();
        if (writer == 0) {
            const int fd = ::open(path.c_str(), O_RDWR);
            ::flock(fd, LOCK_EX);
            ::raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, WUNTRACED), writer);
        ASSERT_TRUE(WIFSTOPPED(status));

        TRecordingWaiter waiter;
        if (keepWaiting) waiter.Resume = [writer] { ::kill(writer, SIGCONT); };
        SetPackageReadWaiter(&waiter);
        TDataFile package(path);
        if (keepWaiting) {
            EXPECT_EQ(Read(package, "xml", "game.xml"), "g");
        } else {
            try {
                Read(package, "xml", "game.xml");
                ADD_FAILURE() << "the read went on";
            } catch (const EStreamError& e) {
                EXPECT_THAT(e.what(), HasSubstr("Stopped waiting for package \"" + path + "\""));
            }
        }
        SetPackageReadWaiter(nullptr);
        ::kill(writer, SIGKILL);
        waitpid(writer, &status, 0);
        ASSERT_FALSE(waiter.Calls.empty());
        EXPECT_TRUE(std::is_sorted(waiter.Calls.begin(), waiter.Calls.end()));
        EXPECT_GE(waiter.Calls.back(), 0.5);
        EXPECT_EQ(waiter.DoneCount, 1);
    }
}
