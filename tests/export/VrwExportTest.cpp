// vrw export --linux with a stand-in player: what the folder and its archive hold, and the
// games and folders it refuses.
#include "common/Stream.h"
#include "export/GameExport.h"
#include "package/DataFile.h"
#include "tests/support/Command.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"
#include "tools/vrw/Vrw.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

// Holds the exit code and both output streams of one run of vrw, each output captured as a whole
// string.
struct TRun {
    int Code;
    std::string Out;
    std::string Err;
};

// Calls vrw's entry point in this process with an empty input stream, so nothing is spawned and
// environment variables set by the test, such as VRW_WEB_PLAYER below, reach the command directly.
TRun Vrw(std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream out, err;
    const int code = RunVrw(args, in, out, err);
    return {code, out.str(), err.str()};
}

// Reads the whole file as raw bytes, so line endings come back exactly as written.
std::string Text(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// Looks only at the owner's execute bit; group and other bits are not checked.
bool Executable(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Each test gets a fresh scratch folder in Dir, so names like "ship" or "a" never clash between
// tests.
class VrwExportTest : public testing::Test {
protected:
    // A game that checks clean: the starter game, under a name that is no safe file name.
    std::string CleanGame() {
        // The space and dot in the file name are what the export has to turn into "My-Game-v2", as
        // the first test expects.
        const std::string path = Dir / "My Game.v2.vrw";
        EXPECT_EQ(Vrw({"new", path}).Code, 0);
        return path;
    }
    // A game whose item names an event that does not exist.
    std::string BrokenGame() {
        const std::string path = Dir / "broken.vrw";
        TGamePackage game;
        // The item's look field is 99, an event the package never defines; vrw check reports this
        // as an error against items/1.xml.
        game.Set("items", "1.xml",
                 "<?xml version=\"1.0\"?>\r\n<item><name>Key</name><world_id>7</world_id>"
                 "<look>99</look></item>\r\n");
        game.Write(path);
        return path;
    }
    TRun Export(const std::string& package, const std::string& out,
                std::vector<std::string> more = {}) {
        // Extra options from more go after the player and before the two positional arguments,
        // which always come last: package, then output folder.
        std::vector<std::string> args = {"export", "--linux", "--player", FAKE_PLAYER};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(package);
        args.push_back(out);
        return Vrw(args);
    }
    // Files in the scratch folder other than the given ones: leftovers of a failed export.
    std::vector<std::string> Others(const std::set<std::string>& expected) {
        // Lists only the top level of the scratch folder, so a leftover output folder counts as a
        // single name.
        std::vector<std::string> others;
        for (const auto& e : fs::directory_iterator(Dir.Path()))
            if (!expected.count(e.path().filename().string()))
                others.push_back(e.path().filename().string());
        return others;
    }
    TTempDir Dir;
};

TEST_F(VrwExportTest, TheFolderHoldsThePlayerNamedAfterTheGameWithItsPackageLibrariesAndTexts) {
    const std::string package = CleanGame();
    const fs::path out = Dir / "ship";
    const TRun run = Export(package, out.string());
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("libz.so.1"));
    const std::string name = "My-Game-v2";

    EXPECT_TRUE(Executable(out / name));
    EXPECT_LE(fs::file_size(out / name), fs::file_size(FAKE_PLAYER));
    // The same entries, packed at the codec's best effort.
    {
        // Entries are compared by their decoded content, so a different compression still passes
        // as long as each entry reads back the same.
        TDataFile original(package), shipped((out / (name + ".vrw")).string());
        const std::vector<TEntryInfo> entries = original.Entries();
        ASSERT_EQ(shipped.Entries().size(), entries.size());
        for (const TEntryInfo& e : entries) {
            TMemoryStream a, b;
            original.ReadEntry(e.Folder, e.Name, a);
            shipped.ReadEntry(e.Folder, e.Name, b);
            EXPECT_EQ(a.Data(), b.Data()) << e.Folder << "/" << e.Name;
        }
    }
    EXPECT_TRUE(fs::is_regular_file(out / "lib" / "libz.so.1"));
    // Libraries the system always has, such as the C library, must not be copied into lib/.
    for (const auto& e : fs::directory_iterator(out / "lib"))
        EXPECT_THAT(e.path().filename().string(), Not(testing::StartsWith("libc.so")));

    const std::string desktop = Text(out / (name + ".desktop"));
    EXPECT_THAT(desktop, testing::StartsWith("[Desktop Entry]\n"));
    EXPECT_THAT(desktop, HasSubstr("\nName=My Game.v2\n"));
    // The Exec line must end by running the named player, with %k passing the desktop file's own
    // location.
    EXPECT_THAT(desktop, HasSubstr("exec ./" + name + "\" %k\n"));
    EXPECT_THAT(desktop, HasSubstr("\nIcon=" + name + "\n"));
    const std::vector<uint8_t> png = ReadFileBytes((out / (name + ".png")).string());
    ASSERT_GT(png.size(), 24u);
    // Bytes 12 to 23 of a PNG are the IHDR chunk name, then width and height as big-endian 32-bit
    // numbers; 00 00 01 00 is 256, so the icon must be 256 by 256.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 24),
              std::string("IHDR\0\0\1\0\0\0\1\0", 12));
    const std::string readme = Text(out / "README.txt");
    EXPECT_THAT(readme, HasSubstr("./" + name));
    EXPECT_THAT(readme, HasSubstr("mossgate/saves/game-"));
    EXPECT_THAT(readme, HasSubstr("Escape"));

    // The archive holds the same folder under its name, the player still executable.
    const fs::path archive = Dir / "ship.tar.gz";
    ASSERT_TRUE(fs::is_regular_file(archive));
    // Skipping here still leaves every folder check above in force.
    if (!HaveProgram("/usr/bin/tar")) GTEST_SKIP() << "no tar to read the archive";
    const fs::path unpacked = Dir / "unpacked";
    fs::create_directories(unpacked);
    ASSERT_EQ(RunTool("/usr/bin/tar -xzf " + Quoted(archive) + " -C " + Quoted(unpacked)).Status,
              0);
    EXPECT_TRUE(Executable(unpacked / "ship" / name));
    EXPECT_EQ(ReadFileBytes((unpacked / "ship" / "lib" / "libz.so.1").string()),
              ReadFileBytes((out / "lib" / "libz.so.1").string()));
    EXPECT_EQ(Text(unpacked / "ship" / "README.txt"), readme);
    // ... and it runs from there, finding zlib in its lib/ folder.
    const TToolRun ran = RunTool("cd " + Quoted(unpacked / "ship") + " && ./" + name);
    EXPECT_EQ(ran.Status, 0);
    EXPECT_THAT(ran.Output, testing::StartsWith("zlib "));
}

TEST_F(VrwExportTest, AGameWithErrorsIsRefusedWithThemListedUnlessForced) {
    const std::string package = BrokenGame();
    const std::string out = Dir / "ship";
    const TRun refused = Export(package, out);
    // A refused export exits with 2, the same code the usage errors below use.
    EXPECT_EQ(refused.Code, 2);
    EXPECT_THAT(refused.Err, HasSubstr("that vrw check reports"));
    EXPECT_THAT(refused.Err, HasSubstr("--force"));
    EXPECT_THAT(refused.Err, HasSubstr("\nerror: items/1.xml"));
    // Only the package remains after the refusal: no output folder and no partial archive.
    EXPECT_THAT(Others({"broken.vrw"}), testing::IsEmpty());

    // The same output path is used again, which works only because the refused run wrote nothing
    // there.
    const TRun forced = Export(package, out, {"--force"});
    ASSERT_EQ(forced.Code, 0) << forced.Err;
    EXPECT_THAT(forced.Err, HasSubstr("vrw: warning: exported with"));
    // Without --name, the player takes the package's stem, "broken".
    EXPECT_TRUE(Executable(fs::path(out) / "broken"));
    EXPECT_TRUE(fs::is_regular_file(out + ".tar.gz"));
}

TEST_F(VrwExportTest, WrongRequestsAreRefusedAndWriteNothing) {
    const std::string package = CleanGame();
    // A folder with a file in it and an existing archive give the "already exists" cases something
    // to refuse.
    fs::create_directories(Dir / "full");
    WriteFileBytes(Dir / "full/keep.txt", {'k'});
    WriteFileBytes(Dir / "taken.tar.gz", {'k'});
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        int Code;
        const char* Message;
    };
    const std::string fake = FAKE_PLAYER;
    ::setenv("VRW_WEB_PLAYER", (Dir / "no-web-player").c_str(), 1);
    const TCase cases[] = {
        {"no target", {"export", package, Dir / "a"}, 2, "usage: vrw export"},
        {"two targets", {"export", "--linux", "--web", package, Dir / "a"}, 2, "usage"},
        {"unknown option", {"export", "--linux", "--fast", package, Dir / "a"}, 2, "usage"},
        {"web player not built",
         {"export", "--web", package, Dir / "a"},
         2,
         "the web player is not built"},
        {"no package",
         {"export", "--linux", "--player", fake, Dir / "none.vrw", Dir / "a"},
         2,
         "no package file"},
        {"folder with files",
         {"export", "--linux", "--player", fake, package, Dir / "full"},
         2,
         "already exists"},
        {"archive there",
         {"export", "--linux", "--player", fake, package, Dir / "taken"},
         2,
         "taken.tar.gz\" already exists"},
        {"player without lib/ run path",
         {"export", "--linux", "--player", "/bin/true", package, Dir / "a"},
         2,
         "$ORIGIN/lib"},
        {"player not a program",
         {"export", "--linux", "--player", Dir / "none", package, Dir / "a"},
         2,
         "is not a program"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = Vrw(c.Args);
        EXPECT_EQ(run.Code, c.Code);
        EXPECT_THAT(run.Err, HasSubstr(c.Message));
        // Checked after every case: nothing new may appear, not even the output folder "a".
        EXPECT_THAT(Others({"My Game.v2.vrw", "full", "taken.tar.gz"}), testing::IsEmpty());
    }
    // The refused export into "full" left the file that was already there untouched.
    EXPECT_EQ(Text(Dir / "full/keep.txt"), "k");

    // An empty folder is taken, and --name names the player.
    fs::create_directories(Dir / "empty");
    // An existing but empty folder is accepted, unlike "full", and --name replaces the name taken
    // from the package.
    const TRun named = Export(package, Dir / "empty", {"--name", "castle"});
    ASSERT_EQ(named.Code, 0) << named.Err;
    EXPECT_TRUE(Executable(fs::path(Dir / "empty") / "castle"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(Dir / "empty") / "castle.vrw"));
}

} // namespace
