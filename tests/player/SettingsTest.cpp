// The player's settings file: what it reads, what it refuses, and how it is written.
#include "player/Settings.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One table row: the text handed to ParseSettings, whether it must accept it, and the settings it
// must leave behind.
struct TParseCase {
    const char* Name;
    std::string Text;
    bool Ok;
    TPlayerSettings Expected;
};

// Reads the file byte for byte in binary mode, so the comparison with FormatSettings sees line
// endings exactly as written.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(SettingsTest, ReadsItsOwnSectionAndRefusesWhatIsNotOurs) {
    const TParseCase cases[] = {
        {"all three",
         "[player]\nfullscreen=true\nvolume=35\nshow_stats=true\n",
         true,
         {true, 35, true}},
        {"CR LF, blanks and comments",
         "# kept by the player\r\n[player]\r\n volume = 0 \r\n",
         true,
         {false, 0, false}},
        {"keys of a later version and other sections are left alone",
         "[window]\nvolume=5\n[player]\nvsync=true\nvolume=70\n",
         true,
         {false, 70, false}},
        {"no section of ours", "[desktop]\nvolume=50\n", false, {}},
        {"empty", "", false, {}},
        {"a line that is no setting", "[player]\nfullscreen\n", false, {}},
        {"volume above 100", "[player]\nvolume=101\n", false, {}},
        {"negative volume", "[player]\nvolume=-5\n", false, {}},
        {"a boolean spelt otherwise", "[player]\nfullscreen=yes\n", false, {}},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), false, {}},
    };
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The starting values differ from the defaults in every field. Accepted text therefore
        // fills keys it omits with defaults rather than keeping old values: the CR LF case ends at
        // {false, 0, false}, not volume 12. Refused text leaves exactly TPlayerSettings{}.
        TPlayerSettings s{true, 12, true};
        std::string problem;
        EXPECT_EQ(ParseSettings(c.Text, s, problem), c.Ok);
        EXPECT_EQ(s, c.Expected);
        // A problem text is set exactly when the parse is refused.
        EXPECT_EQ(problem.empty(), c.Ok);
    }
}

TEST(SettingsTest, TheFileLivesInTheXdgConfigFolderOrElseInDotConfig) {
    const struct {
        const char *Xdg, *Home, *Expected;
    } cases[] = {
        {"/x/conf", "/home/p", "/x/conf/mossgate/settings.ini"},
        {nullptr, "/home/p", "/home/p/.config/mossgate/settings.ini"},
        {"", "/home/p", "/home/p/.config/mossgate/settings.ini"},
        {"relative/conf", "/home/p", "/home/p/.config/mossgate/settings.ini"},
        {nullptr, nullptr, ""},
    };
    // The XDG folder is used only when it is set, non-empty and absolute; otherwise HOME's .config
    // is used, and with neither the path is empty.
    for (const auto& c : cases) {
        // Unset pointers are labelled "(unset)", because a std::string cannot be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.Xdg ? c.Xdg : "(unset)") + " " + (c.Home ? c.Home : "(unset)"));
        EXPECT_EQ(SettingsPath(c.Xdg, c.Home), fs::path(c.Expected));
    }
}

TEST(SettingsTest, SavedSettingsReadBackAndReplaceTheOldFileWhole) {
    TTempDir dir;
    const fs::path path = dir.Path() / "conf" / "mossgate" / "settings.ini";
    TPlayerSettings read;
    std::string problem;
    // No file yet: the defaults, and no complaint.
    EXPECT_TRUE(LoadSettings(path, read, problem));
    // A missing file is no error: it gives the defaults.
    EXPECT_EQ(read, TPlayerSettings{});

    // The two settings differ in every field, so any value left over from the first save would
    // show.
    const TPlayerSettings first{true, 40, false}, second{false, 90, true};
    ASSERT_TRUE(SaveSettings(path, first, problem)) << problem;
    ASSERT_TRUE(SaveSettings(path, second, problem)) << problem;
    EXPECT_TRUE(LoadSettings(path, read, problem)) << problem;
    EXPECT_EQ(read, second);
    // Only the file itself is left: no temporary beside it.
    int files = 0;
    // A temporary file left beside the settings would make this count 2.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(path.parent_path())) ++files;
    EXPECT_EQ(files, 1);
    // The saved bytes must equal FormatSettings' text exactly.
    EXPECT_EQ(ReadAll(path), FormatSettings(second));
}

TEST(SettingsTest, ADamagedOrForeignFileGivesTheDefaultsAndSaysWhy) {
    TTempDir dir;
    const fs::path damaged = dir.Path() / "damaged.ini";
    std::ofstream(damaged) << "[player]\nvolume=loud\n";
    const fs::path folder = dir.Path() / "folder.ini";
    fs::create_directory(folder);
    const fs::path huge = dir.Path() / "huge.ini";
    std::ofstream(huge) << "[player]\n" << std::string(100000, '#') << "\n";
    // A bad value, a folder in place of the file, and a file of over 100000 bytes must each be
    // refused. Each must also reset the non-default start to the defaults.
    for (const fs::path& path : {damaged, folder, huge}) {
        SCOPED_TRACE(path.filename().string());
        TPlayerSettings read{true, 5, true};
        std::string problem;
        EXPECT_FALSE(LoadSettings(path, read, problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(read, TPlayerSettings{});
    }
}

TEST(SettingsTest, AFolderThatCannotBeMadeFailsTheSaveWithoutThrowing) {
    TTempDir dir;
    const fs::path blocker = dir.Path() / "blocker";
    std::ofstream(blocker) << "a file where the folder should be";
    std::string problem;
    // Making the folder fails because blocker is a plain file; SaveSettings must report this
    // through its result and problem.
    EXPECT_FALSE(SaveSettings(blocker / "mossgate" / "settings.ini", {}, problem));
    EXPECT_FALSE(problem.empty());
}
