// The world written behind: queued writes land in order and are seen by another store once
// drained, an entry changed by another program is still caught and asked about, undo gets
// one step per queued change, and a writer killed in the middle of a queued write leaves the
// old or the new world, whole.
#include "editor/EntryWrites.h"
#include "editor/PackageWrites.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "engine/vengine.h"
#include "package/DataFile.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string World = "world1.xml";

// A world text that names its version; large enough that compressing it takes a while.
std::string WorldText(int version, size_t size = 200000) {
    std::mt19937 rng(static_cast<unsigned>(version) * 7919u + 1);
    std::string text = "<world>" + std::to_string(version) + ":";
    while (text.size() < size) text.push_back(static_cast<char>('a' + rng() % 16));
    return text + "</world>";
}

// The version a world text holds, or -1 when it is not a whole version.
int VersionOf(const std::string& text) {
    const size_t colon = text.find(':');
    if (text.rfind("<world>", 0) != 0 || colon == std::string::npos) return -1;
    const int version = std::stoi(text.substr(7, colon - 7));
    return text == WorldText(version, text.size() - 8) ? version : -1;
}

std::optional<std::string> Stored(const std::string& path, const std::string& folder,
                                  const std::string& entry) {
    TDataFile file(path);
    TMemoryStream text;
    if (file.ReadEntry(folder, entry, text) < 0) return std::nullopt;
    return text.AsString();
}

void Put(const std::string& path, const std::string& folder, const std::string& entry,
         const std::string& text) {
    TDataFile file(path);
    TMemoryStream source(text);
    file.WriteEntry(folder, entry, source);
}

// The package open as the editor has it, with the world and game.xml read.
class BackgroundWritesTest : public testing::Test {
protected:
    void SetUp() override {
        Put(Path, "worlds", World, WorldText(0));
        Put(Path, "xml", "game.xml", "<game>0</game>");
        OpenAsEditor(Path);
    }
    void TearDown() override {
        SetConflictResolver({});
        SetStaleEntryHook({});
        ForgetPackageEntries();
        ResetWorldState();
    }
    static void OpenAsEditor(const std::string& path) {
        ResetWorldState();
        WorldState.PackageFileName = path;
        WorldState.Package = std::make_unique<TDataFile>(path);
        ForgetPackageEntries();
        ReadEntryBytes("worlds", World);
        ReadEntryBytes("xml", "game.xml");
    }

    TTempDir Dir;
    std::string Path = Dir / "game.vrw";
};

TEST_F(BackgroundWritesTest, QueuedWritesLandInOrderAndAnotherStoreSeesTheLastOnceDrained) {
    TEntryCapture undo;
    for (int version = 1; version <= 3; ++version)
        QueuePackageEntry("worlds", World, WorldText(version));
    // The same bytes again are no change.
    QueuePackageEntry("worlds", World, WorldText(3));
    // A write of another entry waits for the queued ones: replacing an entry moves it to the
    // end, so the world comes before it.
    WritePackageEntry("xml", "game.xml", "<game>1</game>");
    DrainPackageWrites();
    EXPECT_FALSE(PackageWritesQueued());
    EXPECT_EQ(Stored(Path, "worlds", World), WorldText(3));
    TDataFile file(Path);
    const std::vector<TEntryInfo> entries = file.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, World);
    EXPECT_EQ(entries[1].Name, "game.xml");
    // One undo step per change, each from the version before it.
    ASSERT_EQ(undo.Changes.size(), 4u);
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        const TEntryChange& change = undo.Changes[static_cast<size_t>(version - 1)];
        EXPECT_EQ(change.Before, WorldText(version - 1));
        EXPECT_EQ(change.After, WorldText(version));
    }
}

TEST_F(BackgroundWritesTest, UndoAndRedoThroughTheQueueLeaveTheirVersion) {
    TEntryCapture undo;
    QueuePackageEntry("worlds", World, WorldText(1));
    QueuePackageEntry("worlds", World, WorldText(2));
    // Taken back and made again before the writer got to them.
    RestorePackageEntryBehind("worlds", World, WorldText(1));
    RestorePackageEntryBehind("worlds", World, WorldText(0));
    DrainPackageWrites();
    EXPECT_EQ(Stored(Path, "worlds", World), WorldText(0));
    RestorePackageEntryBehind("worlds", World, WorldText(1));
    DrainPackageWrites();
    EXPECT_EQ(Stored(Path, "worlds", World), WorldText(1));
    // Undo's own writes are no steps of their own.
    EXPECT_EQ(undo.Changes.size(), 2u);
}

TEST_F(BackgroundWritesTest, AWorldChangedByAnotherProgramIsStillAskedAbout) {
    const struct {
        TConflictChoice Choice;
        bool MineStays;
        bool Raises;
    } cases[] = {{TConflictChoice::KeepMine, true, false},
                 {TConflictChoice::KeepTheirs, false, false},
                 {TConflictChoice::Undecided, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Choice));
        OpenAsEditor(Path);
        const std::string theirs = WorldText(100 + static_cast<int>(c.Choice));
        Put(Path, "worlds", World, theirs);
        std::vector<TEntryConflict> asked;
        SetConflictResolver([&](const TEntryConflict& conflict) {
            asked.push_back(conflict);
            return c.Choice;
        });
        int stale = 0;
        SetStaleEntryHook([&](const std::string&, const std::string&) { ++stale; });
        QueuePackageEntry("worlds", World, WorldText(7));
        QueuePackageEntry("worlds", World, WorldText(8));
        if (c.Raises)
            EXPECT_THROW(DrainPackageWrites(), EVrwError);
        else
            DrainPackageWrites();
        // One question, about the latest version.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Theirs, theirs);
        EXPECT_EQ(asked[0].Mine, WorldText(8));
        EXPECT_EQ(Stored(Path, "worlds", World), c.MineStays ? WorldText(8) : theirs);
        EXPECT_EQ(stale, c.Choice == TConflictChoice::KeepTheirs ? 1 : 0);
        // Undecided keeps mine in the editor until it is saved.
        EXPECT_EQ(PendingEntries().size(), c.Raises ? 1u : 0u);
        if (c.MineStays) {
            // What the editor knows now is what the package holds: no question next time.
            QueuePackageEntry("worlds", World, WorldText(9));
            DrainPackageWrites();
            EXPECT_EQ(asked.size(), 1u);
            EXPECT_EQ(Stored(Path, "worlds", World), WorldText(9));
        }
    }
}

// Queues ever newer worlds until it is killed.
[[noreturn]] void QueueForever(const std::string& path, int firstVersion) {
    try {
        WorldState.PackageFileName = path;
        WorldState.Package = std::make_unique<TDataFile>(path);
        ReadEntryBytes("worlds", World);
        for (int version = firstVersion;; ++version) {
            QueuePackageEntry("worlds", World, WorldText(version, 100000 + version % 7 * 30000));
            if (version % 3 == 0) WaitForPackageWrites();
        }
    } catch (const std::exception&) {
        _exit(3);
    }
}

TEST_F(BackgroundWritesTest, KillingTheEditorDuringAQueuedWriteLeavesTheOldOrTheNewWorld) {
    ForgetPackageEntries();
    ResetWorldState();
    std::mt19937 rng(20261213);
    int lastSeen = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) QueueForever(Path, lastSeen + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 200));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        const std::optional<std::string> world = Stored(Path, "worlds", World);
        ASSERT_TRUE(world.has_value()) << "the world vanished";
        const int seen = VersionOf(*world);
        ASSERT_GE(seen, 0) << "the world is torn";
        EXPECT_GE(seen, lastSeen) << "the world went back to an older version";
        lastSeen = seen;
        EXPECT_EQ(Stored(Path, "xml", "game.xml"), "<game>0</game>");
    }
}

} // namespace
