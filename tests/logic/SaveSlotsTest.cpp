// Where saves live, how slots are named, and saves written whole or not at all.
#include "logic/SaveSlots.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Reads the whole file in binary mode, so the kill test below compares bytes exactly; a file that
// cannot be opened yields an empty string, because the iterator range is empty.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Any positive pictureBytes adds a full-size picture filled with the first character of the scene
// id, so saves of scenes "A" and "B" differ in every picture byte and are large enough that
// writing one takes real time.
TSaveGame SaveOf(const std::string& game, const std::string& scene, size_t pictureBytes = 0) {
    TSaveGame s;
    s.GameId = game;
    s.SceneId = scene;
    if (pictureBytes > 0) {
        s.Picture = {SavePictureWidth, SavePictureHeight, {}};
        // Three bytes per pixel; the width is cast to size_t before multiplying, so the product is
        // computed in size_t rather than int.
        s.Picture.Rgb.assign(static_cast<size_t>(SavePictureWidth) * SavePictureHeight * 3,
                             static_cast<uint8_t>(scene[0]));
    }
    return s;
}

// Sets an environment variable for one test and puts the old value back.
class TScopedEnv {
public:
    // The old value is remembered only if the variable was set; a null value unsets the variable
    // for the test.
    TScopedEnv(const char* name, const char* value) : Name(name) {
        if (const char* old = std::getenv(name)) Old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~TScopedEnv() { Old.empty() ? unsetenv(Name) : setenv(Name, Old.c_str(), 1); }

private:
    // Only the pointer is kept, so the name passed in must outlive the object; every caller here
    // passes a string literal.
    const char* Name;
    std::string Old;
};

} // namespace

// Numbered slots run from 1 to 10; quick and auto are accepted with or without the "save" suffix.
// Zero, eleven, a leading zero, a sign, the empty text and anything path-like are refused.
TEST(SaveSlotsTest, SlotsAreNamedOnTheCommandLineAsInTheirFiles) {
    const struct {
        const char* Text;
        bool Ok;
        const char* File;
    } cases[] = {
        {"1", true, "slot1.xml"},
        {"10", true, "slot10.xml"},
        {"quick", true, "quicksave.xml"},
        {"quicksave", true, "quicksave.xml"},
        {"auto", true, "autosave.xml"},
        {"autosave", true, "autosave.xml"},
        {"0", false, ""},
        {"11", false, ""},
        {"01", false, ""},
        {"-1", false, ""},
        {"", false, ""},
        {"../slot1", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TSlot slot;
        // ASSERT stops the case on a wrong verdict, so SlotFileName only ever sees a slot that
        // parsed.
        ASSERT_EQ(ParseSlot(c.Text, slot), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(SlotFileName(slot), c.File);
        }
    }
}

TEST(SaveSlotsTest, AGameIdNeverLeadsOutOfTheSavesFolder) {
    // A declared id is trimmed of surrounding spaces; an empty one falls back to the package's
    // file name without its extension, spaces and case kept, e.g. "/games/My Game.VRW" gives "My
    // Game".
    EXPECT_EQ(GameIdFor("  mossgate-demo ", "/games/demo.vrw"), "mossgate-demo");
    EXPECT_EQ(GameIdFor("", "/games/My Game.VRW"), "My Game");

    EXPECT_EQ(GameFolderName("mossgate-demo"), "mossgate-demo");
    EXPECT_EQ(GameFolderName("v1.2_final"), "v1.2_final");
    // Directory names, separators of both kinds, the empty id, a leading dot and a control
    // character, each of which could leave the folder or hide it if used as given.
    const char* hostile[] = {"..", ".", "../../etc", "a/b", "", ".hidden", "a\\b", "x\n"};
    std::set<std::string> names;
    for (const char* id : hostile) {
        SCOPED_TRACE(id);
        const std::string name = GameFolderName(id);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name[0], '.');
        // A name whose filename() is the name itself is one path component and cannot climb out of
        // the saves folder.
        EXPECT_EQ(fs::path(name).filename().string(), name);
        names.insert(name);
    }
    // Ids that differ only in what had to be replaced still get folders of their own.
    EXPECT_EQ(names.size(), std::size(hostile));
    // Plain replacement with underscores would give both ids the same folder; they must stay
    // apart.
    EXPECT_NE(GameFolderName("a b"), GameFolderName("a_b"));
    // A 500-character id is shortened to at most 80 characters.
    EXPECT_LE(GameFolderName(std::string(500, 'x')).size(), 80u);
}

// XDG_DATA_HOME, when set and absolute, is the base; otherwise the base is HOME/.local/share. The
// engine folder, "saves" and the game folder follow the base.
TEST(SaveSlotsTest, SavesLiveInTheUsersDataFolder) {
    {
        TScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(SavesFolder("demo"), "/data/home/mossgate/saves/demo");
    }
    TScopedEnv xdg("XDG_DATA_HOME", nullptr);
    TScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(SavesFolder("demo"), "/home/player/.local/share/mossgate/saves/demo");
    // A relative XDG_DATA_HOME is to be ignored.
    TScopedEnv relative("XDG_DATA_HOME", "data");
    // The scoped variables are restored in reverse order, so "relative" is undone first and the
    // earlier unset comes after it.
    EXPECT_EQ(SavesFolder("demo"), "/home/player/.local/share/mossgate/saves/demo");
}

TEST(SaveSlotsTest, ASlotListsWhatItHoldsAndRefusesWhatItCannotLoad) {
    TTempDir dir;
    const fs::path folder = dir.Path() / "saves" / "demo";
    // The folder does not exist yet; WriteSaveFile creates it.
    WriteSaveFile((folder / "slot1.xml").string(), SaveDocumentText(SaveOf("demo", "1")));
    WriteSaveFile((folder / "slot2.xml").string(), SaveDocumentText(SaveOf("other", "1")));
    WriteSaveFile((folder / "quicksave.xml").string(), "<save>");
    // The created folder is readable, writable and searchable by its owner only.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    const std::vector<TSlotEntry> slots = ListSlots(folder.string(), "demo");
    // Ten numbered slots plus quick and auto, listed even when empty, with the numbered slots
    // first at indexes 0 to 9.
    ASSERT_EQ(slots.size(), 12u);
    EXPECT_TRUE(slots[0].Usable);
    EXPECT_EQ(slots[0].Save.SceneId, "1");
    // Used means a file is present; Usable also needs it to parse and belong to this game, and a
    // refusal explains itself in Problem.
    EXPECT_TRUE(slots[1].Used);
    EXPECT_FALSE(slots[1].Usable);
    EXPECT_EQ(slots[1].Problem, "This save belongs to another game (\"other\"), not to this one.");
    EXPECT_FALSE(slots[2].Used);
    EXPECT_EQ(slots[10].Slot, (TSlot{TSlotKind::Quick, 0}));
    // "<save>" is never closed, so the file cannot be parsed.
    EXPECT_THAT(slots[10].Problem, HasSubstr("This save is damaged"));

    try {
        // A missing file throws ESaveRefused, whose message uses the label passed as the third
        // argument.
        ReadSaveFile((folder / "slot3.xml").string(), "demo", "slot 3");
        ADD_FAILURE() << "read";
    } catch (const ESaveRefused& e) {
        EXPECT_STREQ(e.what(), "There is no save in slot 3.");
    }
}

// A save killed at any moment leaves the slot's previous save whole: writers in a child
// process, killed with SIGKILL at staggered moments while they rewrite the slot.
TEST(SaveSlotsTest, KillingASaveHalfWayLeavesThePreviousSaveWhole) {
    TTempDir dir;
    // The "demo" folder is created by the first write.
    const std::string path = (dir.Path() / "demo" / "slot1.xml").string();
    const std::string first = SaveDocumentText(SaveOf("demo", "A", 1));
    const std::string second = SaveDocumentText(SaveOf("demo", "B", 1));
    WriteSaveFile(path, first);
    // Eight rounds with growing delays of 2, 5, 8 … up to 23 ms land the kill at different points
    // of a write.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child rewrites the slot with the second save until it is killed; any error ends its
        // loop.
        if (child == 0) {
            try {
                for (;;) WriteSaveFile(path, second);
            } catch (...) {
            }
            // _exit skips the atexit handlers and buffered output the child inherited from the
            // test process.
            _exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + 3 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Reaping the child ensures it is dead before the file is read, and leaves no zombie.
        waitpid(child, &status, 0);
        const std::string now = ReadAll(path);
        // Only the whole old text or the whole new text is acceptable; on failure the size shows
        // how much of a save is there.
        EXPECT_TRUE(now == first || now == second) << "the slot holds " << now.size() << " bytes";
        EXPECT_EQ(ParseSave(now).GameId, "demo");
        // Restoring the first save makes each round start from a known state, so either outcome
        // stays distinguishable.
        WriteSaveFile(path, first);
    }
    // The temporary files of the killed writers are gone with the next save.
    int others = 0;
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        others += e.path().filename() != "slot1.xml";
    EXPECT_EQ(others, 0);
}

TEST(SaveSlotsTest, PlayTimeReadsAsHoursMinutesAndSeconds) {
    // Under an hour gives m:ss, e.g. 67 s is "1:07". From an hour on it gives h:mm:ss, e.g. 11109
    // s is "3:05:09".
    EXPECT_EQ(PlayTimeText(0), "0:00");
    EXPECT_EQ(PlayTimeText(67), "1:07");
    EXPECT_EQ(PlayTimeText(3 * 3600 + 5 * 60 + 9), "3:05:09");
}
