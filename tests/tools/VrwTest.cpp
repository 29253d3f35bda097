/*
 * Drives the vrw command-line tool through RunVrw inside the test process, feeding standard input
 * from a string and capturing output, error and the exit code; one test instead starts the built
 * program through the shell. Each test builds its package either with vrw itself or record by
 * record through the package byte helpers, then checks listings, contents, files on disk and exit
 * codes. The codes seen are 0 for success, 1 for a missing entry, and 2 for usage errors, damaged
 * input or refused names. The one add whose package folder and input file are both missing exits
 * 3.
 */
#include "tools/vrw/Vrw.h"

#include "common/Stream.h"
#include "package/DataFile.h"
#include "tests/package/PackageBytes.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

struct TRun {
    int Code;
    std::string Out;
    std::string Err;
};

// Args are taken by value so calls can pass braced lists, and the input string becomes the
// command's standard input.
TRun Vrw(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    int code = RunVrw(args, in, out, err);
    return {code, out.str(), err.str()};
}

class VrwTest : public testing::Test {
protected:
    TTempDir Dir;
    // Initialized after Dir because members initialize in declaration order; moved above Dir it
    // would read a folder not yet built.
    std::string Pkg = Dir / "game.vrw";

    void WriteFile(const std::string& path, const std::string& text) {
        // Makes the parent folders first, so nested paths such as src/xml/game.xml can be written
        // in one call.
        fs::create_directories(fs::path(path).parent_path());
        WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string ReadText(const std::string& path) {
        auto bytes = ReadFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
};

} // namespace

TEST_F(VrwTest, UsageErrorsExitWithTwo) {
    EXPECT_EQ(Vrw({"--help"}).Code, 0);
    EXPECT_THAT(Vrw({"--help"}).Out, HasSubstr("unpack PKG DIR"));
    EXPECT_EQ(Vrw({"--version"}).Code, 0);
    // Empty arguments, an unknown command, cat without folder and name, list without a package,
    // and add with one argument too many.
    const std::vector<std::string> wrong[] = {
        {}, {"frobnicate"}, {"cat", Pkg}, {"list"}, {"add", Pkg, "xml", "a", "b", "c"}};
    for (const auto& args : wrong) {
        TRun run = Vrw(args);
        EXPECT_EQ(run.Code, 2);
        EXPECT_FALSE(run.Err.empty());
    }
}

TEST_F(VrwTest, AddListCatAndDeleteAnEntry) {
    WriteFile(Dir / "game.xml", "<game/>");
    ASSERT_EQ(Vrw({"add", Pkg, "xml", "game.xml", Dir / "game.xml"}).Code, 0);
    ASSERT_EQ(Vrw({"add", Pkg, "worlds", "world1.xml", "-"}, "<world/>").Code, 0);
    TRun list = Vrw({"list", Pkg});
    EXPECT_EQ(list.Code, 0);
    // Each line is folder, name, packed size and unpacked size separated by tabs, in the order
    // added; 7 and 8 are the lengths of "<game/>" and "<world/>".
    EXPECT_EQ(list.Out, "xml\tgame.xml\t" + std::to_string(Packed("<game/>").size()) +
                            "\t7\nworlds\tworld1.xml\t" +
                            std::to_string(Packed("<world/>").size()) + "\t8\n");
    // The folder filter ignores letter case, so WORLDS keeps the xml entry out of the listing.
    EXPECT_EQ(Vrw({"list", Pkg, "WORLDS"}).Out.find("xml\tgame"), std::string::npos);
    // Entry lookup ignores letter case too.
    EXPECT_EQ(Vrw({"cat", Pkg, "XML", "GAME.XML"}).Out, "<game/>");
    EXPECT_EQ(Vrw({"delete", Pkg, "xml", "game.xml"}).Code, 0);
    TRun missing = Vrw({"cat", Pkg, "xml", "game.xml"});
    // A missing entry exits 1, not 2, and the error names it as folder/name; deleting an entry
    // already gone does the same.
    EXPECT_EQ(missing.Code, 1);
    EXPECT_THAT(missing.Err, HasSubstr("\"xml/game.xml\""));
    EXPECT_EQ(Vrw({"delete", Pkg, "xml", "game.xml"}).Code, 1);
}

TEST_F(VrwTest, ReadingCommandsDoNotCreateAMissingPackage) {
    const std::string none = Dir / "none.vrw";
    const std::vector<std::string> commands[] = {{"list", none},
                                                 {"cat", none, "xml", "game.xml"},
                                                 {"delete", none, "xml", "game.xml"},
                                                 {"unpack", none, Dir / "out"}};
    for (const auto& args : commands) {
        TRun run = Vrw(args);
        EXPECT_EQ(run.Code, 2) << args[0];
        EXPECT_THAT(run.Err, HasSubstr("no package file"));
    }
    // Delete in particular must not create an empty package where there was none.
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(VrwTest, DamagedPackagesAndStreamsExitWithTwo) {
    // 100 bytes of 'x' are no package, and the reader's own message reaches the error output.
    WriteFile(Pkg, std::string(100, 'x'));
    TRun list = Vrw({"list", Pkg});
    EXPECT_EQ(list.Code, 2);
    EXPECT_THAT(list.Err, HasSubstr("Invalid file format."));
    WriteFile(Dir / "bad.lzh", std::string("\xF0\xFF\xFF\xFF", 4));
    EXPECT_EQ(Vrw({"expand", Dir / "bad.lzh", Dir / "out"}).Code, 2);
    // Neither the package's folder nor the input file exists; this case exits 3.
    EXPECT_EQ(Vrw({"add", Dir / "nodir/x.vrw", "xml", "a", Dir / "missing"}).Code, 3);
}

TEST_F(VrwTest, CompressAndExpandRoundTrip) {
    std::string text(5000, 'q');
    WriteFile(Dir / "in", text);
    ASSERT_EQ(Vrw({"compress", Dir / "in", Dir / "packed"}).Code, 0);
    // The default compression must match Packed byte for byte.
    EXPECT_EQ(ReadFileBytes(Dir / "packed"), Packed(text));
    EXPECT_EQ(Vrw({"expand", Dir / "packed", "-"}).Out, text);
    // Output from --fast is only required to expand back to the same text.
    ASSERT_EQ(Vrw({"compress", "--fast", Dir / "in", Dir / "fast"}).Code, 0);
    EXPECT_EQ(Vrw({"expand", Dir / "fast", "-"}).Out, text);
    // An unknown option is a usage error, and the message shows the accepted form.
    TRun wrong = Vrw({"compress", "--best", Dir / "in", Dir / "other"});
    EXPECT_EQ(wrong.Code, 2);
    EXPECT_THAT(wrong.Err, HasSubstr("usage: vrw compress [--fast] IN OUT"));
}

TEST_F(VrwTest, UnpackAndPackRoundTripEveryEntry) {
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, Record("xml", "game.xml", "<game/>"));
    AppendRecord(bytes, Record("textures", "wall.bmp", std::string("BM\0\1", 4)));
    AppendRecord(bytes, Record("xml", "scenes.xml", "<scenes/>"));
    // Differs from the first entry only by letter case, so unpack cannot write both; it skips this
    // later one with a note and still exits 0.
    AppendRecord(bytes, Record("XML", "GAME.XML", "shadowed"));
    WriteFileBytes(Pkg, bytes);
    TRun unpack = Vrw({"unpack", Pkg, Dir / "src"});
    ASSERT_EQ(unpack.Code, 0) << unpack.Err;
    EXPECT_THAT(unpack.Err, HasSubstr("skipped \"XML/GAME.XML\""));
    EXPECT_EQ(ReadText(Dir / "src/xml/game.xml"), "<game/>");
    // The string is built with length 4 so the zero byte inside it is kept and compared.
    EXPECT_EQ(ReadText(Dir / "src/textures/wall.bmp"), std::string("BM\0\1", 4));

    ASSERT_EQ(Vrw({"pack", Dir / "src", Dir / "copy.vrw"}).Code, 0);
    // Pack orders entries by folder, then name, rather than in the source package's order, and the
    // entry shadowed by letter case is gone.
    EXPECT_EQ(Vrw({"list", Dir / "copy.vrw"}).Out,
              "textures\twall.bmp\t" + std::to_string(Packed(std::string("BM\0\1", 4)).size()) +
                  "\t4\nxml\tgame.xml\t" + std::to_string(Packed("<game/>").size()) +
                  "\t7\nxml\tscenes.xml\t" + std::to_string(Packed("<scenes/>").size()) + "\t9\n");
    // The same folder always gives the same package.
    ASSERT_EQ(Vrw({"pack", Dir / "src", Dir / "again.vrw"}).Code, 0);
    EXPECT_EQ(ReadFileBytes(Dir / "copy.vrw"), ReadFileBytes(Dir / "again.vrw"));
    // Unpacking again into the now filled src is refused with exit 2.
    EXPECT_EQ(Vrw({"unpack", Pkg, Dir / "src"}).Code, 2) << "the folder is not empty";
}

TEST_F(VrwTest, UnpackRefusesNamesThatWouldEscapeTheFolderAndWritesNothing) {
    // Parent and current steps, forward and back slashes, an absolute folder and empty parts; each
    // follows a valid entry in its package.
    const std::pair<std::string, std::string> hostile[] = {
        {"xml", ".."}, {"..", "x"},  {"xml", "../../etc"}, {"xml", "a/b"},   {"xml", "a\\b"},
        {"/etc", "x"}, {"xml", "."}, {"xml", ""},          {"", "game.xml"},
    };
    for (const auto& [folder, name] : hostile) {
        SCOPED_TRACE(folder + "/" + name);
        std::vector<uint8_t> bytes;
        AppendRecord(bytes, Record("xml", "game.xml", "<game/>"));
        AppendRecord(bytes, Record(folder, name, "evil"));
        WriteFileBytes(Pkg, bytes);
        // Removed before each case so the existence check below reflects that case alone.
        fs::remove_all(Dir / "out");
        TRun run = Vrw({"unpack", Pkg, Dir / "out"});
        EXPECT_EQ(run.Code, 2);
        EXPECT_THAT(run.Err, HasSubstr("cannot be a file"));
        // The out folder must not even exist, so the names are checked before the valid first
        // entry is written.
        EXPECT_FALSE(fs::exists(Dir / "out"));
    }
}

TEST_F(VrwTest, PackRefusesWhatCannotBeAnEntry) {
    // Each case adds one file beside a valid xml/game.xml: one at the top level, a 37-character
    // name, and Game.xml, which differs from game.xml only by letter case.
    const struct {
        const char* Label;
        std::string File;
    } cases[] = {
        {"file outside a folder", "loose.xml"},
        {"name too long", "xml/" + std::string(37, 'n')},
        {"same entry twice", "xml/Game.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        fs::remove_all(Dir / "src");
        WriteFile(Dir / "src/xml/game.xml", "<game/>");
        WriteFile(Dir / ("src/" + c.File), "x");
        EXPECT_EQ(Vrw({"pack", Dir / "src", Pkg}).Code, 2);
        // A refused pack leaves no package file.
        EXPECT_FALSE(fs::exists(Pkg));
    }
}

TEST_F(VrwTest, TheProgramExitsWithTheCommandsCode) {
    // VRW_TOOL is the path of the built program; error output is discarded because only the exit
    // code is checked.
    std::string command = std::string(VRW_TOOL) + " cat " + Pkg + " xml game.xml 2>/dev/null";
    // An empty package file, for which cat exits 1, the same code it gives for a missing entry in
    // AddListCatAndDeleteAnEntry.
    WriteFileBytes(Pkg, {});
    // system returns a wait status, hence the WIFEXITED and WEXITSTATUS checks.
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(VrwTest, NewWritesAStarterGameAndNeverReplacesAFile) {
    TRun made = Vrw({"new", Pkg});
    ASSERT_EQ(made.Code, 0) << made.Err;
    const std::string game = Vrw({"cat", Pkg, "xml", "game.xml"}).Out;
    EXPECT_THAT(game, HasSubstr("<startscene>1</startscene>"));
    // Named after its file, with an id of its own that a second game does not share.
    EXPECT_THAT(game, HasSubstr("<title>" + fs::path(Pkg).stem().string() + "</title>"));
    // "game-" followed by 16 hex digits.
    EXPECT_THAT(game, ContainsRegex("<gameid>game-[0-9a-f]{16}</gameid>"));
    const std::string other = (fs::path(Pkg).parent_path() / "other.vrw").string();
    ASSERT_EQ(Vrw({"new", other}).Code, 0);
    const auto idOf = [](const std::string& text) {
        const size_t at = text.find("<gameid>");
        // Skips the 8 characters of "<gameid>" and takes 21, which is 5 for "game-" plus 16 hex
        // digits; a text without the tag gives an empty string.
        return at == std::string::npos ? std::string() : text.substr(at + 8, 21);
    };
    EXPECT_NE(idOf(Vrw({"cat", other, "xml", "game.xml"}).Out), idOf(game));
    // Every starter entry must be readable by cat.
    for (const char* entry : {"xml/scenes.xml", "worlds/world1.xml", "events/1.xml", "gui/skin.tga",
                              "gui/font.tga", "gui/font.fnt"}) {
        std::string e = entry;
        size_t slash = e.find('/');
        EXPECT_EQ(Vrw({"cat", Pkg, e.substr(0, slash), e.substr(slash + 1)}).Code, 0) << entry;
    }
    const std::vector<uint8_t> before = ReadFileBytes(Pkg);
    TRun again = Vrw({"new", Pkg});
    EXPECT_EQ(again.Code, 2);
    EXPECT_THAT(again.Err, HasSubstr("already exists"));
    // A refused new leaves the existing file's bytes unchanged.
    EXPECT_EQ(ReadFileBytes(Pkg), before);
}

TEST_F(VrwTest, XmlWritesTheDocumentBackOrPrintsTheReadersMessage) {
    TRun ok = Vrw({"xml", "-"}, "<game id=\"7\">\n  <startscene> 1 </startscene>\n</game>");
    EXPECT_EQ(ok.Code, 0);
    // The rewrite adds an XML declaration, turns the id attribute into a child element, trims
    // spaces around text, ends lines with CRLF and has no line break after the last tag.
    EXPECT_EQ(ok.Out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<game>\r\n  <id>7</id>\r\n"
                      "  <startscene>1</startscene>\r\n</game>");
    TRun bad = Vrw({"xml", "-"}, "<game></gmae>\n");
    EXPECT_EQ(bad.Code, 2);
    // The reader's message goes to error output unchanged, followed by one line break.
    EXPECT_EQ(bad.Err, "End tag name \"gmae\" does not match start tag name \"game\"\n");
}

TEST_F(VrwTest, CheckListsEveryEntryThatFailsToReadOrParse) {
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, Record("xml", "game.xml", "<game><startscene>1</startscene></game>"));
    AppendRecord(bytes, Record("items", "1.xml", "<item><name>key</item>"));
    AppendRecord(bytes, Record("textures", "wall.bmp", "<not a document, not parsed"));
    AppendRecord(bytes, {"soundfx", "hum.wav", {0xFF, 0xFF, 0xFF, 0xFF, 0}});
    WriteFileBytes(Pkg, bytes);
    TRun run = Vrw({"check", Pkg});
    EXPECT_EQ(run.Code, 2);
    // Check writes one line per failing entry to output as folder, tab, name, tab, message, and
    // exits 2 when any entry fails.
    EXPECT_THAT(run.Out, HasSubstr("items\t1.xml\tEnd tag name \"item\" does not match start tag "
                                   "name \"name\"\n"));
    EXPECT_THAT(run.Out, HasSubstr("soundfx\thum.wav\tDamaged package"));
    // The bitmap reads whole and is no document; then its reader refuses it.
    EXPECT_EQ(run.Out.find("textures\twall.bmp"), std::string::npos);
    EXPECT_THAT(run.Out,
                HasSubstr("error: textures/wall.bmp: the player cannot show this texture"));
    // An entry that reads and parses appears nowhere in the report.
    EXPECT_EQ(run.Out.find("xml\tgame.xml"), std::string::npos);

    bytes.clear();
    AppendRecord(bytes, Record("xml", "game.xml", "<game/>\n"));
    // Shadowed by xml/game.xml under lookup that ignores letter case, yet its broken content must
    // still make check fail.
    AppendRecord(bytes, Record("XML", "GAME.XML", "<broken"));
    WriteFileBytes(Pkg, bytes);
    run = Vrw({"check", Pkg});
    EXPECT_EQ(run.Code, 2) << "a hidden duplicate is still checked";
    EXPECT_THAT(run.Err, HasSubstr("hidden by an earlier entry"));
}
