// vrw against packages, names and inputs built to hurt: each ends with a clear message and
// bounded memory.
#include "tools/vrw/Vrw.h"

#include "common/Stream.h"
#include "package/DataFile.h"
#include "tests/package/PackageBytes.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// True when built with AddressSanitizer, detected through the GCC macro or Clang's __has_feature;
// RunCapped then sets no address-space cap.
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// Result of one capped child run; Code stays -1 when the child did not exit normally, for instance
// when a signal killed it, so any expected code then fails.
struct TCappedRun {
    int Code = -1;
    std::string Out;    // standard output and error together
    // Peak resident set of the child as wait4 reports it in ru_maxrss, which Linux gives in KiB.
    long PeakKiB = 0;
};

// Runs one vrw command in a child under a 1 GiB address-space cap (the sanitizers reserve
// more than that up front, so there only the peak is measured).
TCappedRun RunCapped(const std::vector<std::string>& args, const fs::path& scratch) {
    // Every run writes the same file in scratch; the ofstream truncates it, so Out holds only the
    // latest run.
    const fs::path outPath = scratch / "capped.out";
    // The command runs in a forked child, so the limit set below and any memory it takes end with
    // the child and never touch the test process.
    pid_t child = fork();
    if (child == 0) {
        if (!UnderAddressSanitizer) {
            // 1L << 30 bytes is 1 GiB, set as both soft and hard limit, so an allocation past it
            // fails inside the child instead of growing further.
            rlimit cap{1L << 30, 1L << 30};
            setrlimit(RLIMIT_AS, &cap);
        }
        // Empty input, since no capped case reads standard input.
        std::istringstream in;
        std::ofstream out(outPath);
        // One stream serves as both output and error, so messages from either land in Out in the
        // order written.
        int code = RunVrw(args, in, out, out);
        // Closed by hand because _exit below runs no destructors and would leave buffered text
        // unwritten.
        out.close();
        // _exit skips atexit handlers and stdio flushing, so the child neither reruns the test
        // framework's shutdown nor flushes buffers copied from the parent.
        _exit(code);
    }
    TCappedRun run;
    int status = 0;
    rusage usage{};
    // Waiting on this one pid also collects the child's resource usage, from which the peak is
    // taken.
    wait4(child, &status, 0, &usage);
    if (WIFEXITED(status)) run.Code = WEXITSTATUS(status);
    run.PeakKiB = usage.ru_maxrss;
    std::ifstream text(outPath);
    run.Out.assign(std::istreambuf_iterator<char>(text), {});
    return run;
}

// Copies the characters as bytes, with no terminating zero.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(VrwHostileTest, BombsAreRefusedWithTheEntryAndItsSizeWithinBoundedMemory) {
    TTempDir dir;
    const std::string pkg = dir / "game.vrw";
    // 16384 * 16384 * 3 + 54 is 805306422 unpacked bytes, the size the textures case expects in
    // its message.
    std::vector<uint8_t> bigImage = SingleSymbolBomb(16384 * 16384 * 3 + 54, 1);
    std::vector<uint8_t> bytes;
    for (const TRawRecord& r : {
             // 0x7FFFFFFF is 2147483647 claimed bytes, past the 33554432 and 67108864 limits that
             // the worlds and soundfx messages quote.
             TRawRecord{"worlds", "world1.xml", SingleSymbolBomb(0x7FFFFFFF, 128)},
             TRawRecord{"soundfx", "boom.wav", SingleSymbolBomb(0x7FFFFFFF, 2)},
             TRawRecord{"textures", "big.bmp", bigImage},
             // Within its folder's limit the bomb is only what it says: 16 MiB.
             TRawRecord{"soundfx", "small.wav", SingleSymbolBomb(16 << 20, 1)},
         })
        AppendRecord(bytes, r);
    WriteFileBytes(pkg, bytes);
    const struct {
        std::vector<std::string> Args;
        int Code;
        const char* Says;
    } cases[] = {
        {{"cat", pkg, "worlds", "world1.xml"}, 2,
         "\"worlds/world1.xml\" is too large: 2147483647 bytes unpacked, more than the 33554432"},
        {{"cat", pkg, "soundfx", "boom.wav"}, 2,
         "\"soundfx/boom.wav\" is too large: 2147483647 bytes unpacked, more than the 67108864"},
        {{"cat", pkg, "textures", "big.bmp"}, 2, "\"textures/big.bmp\" is too large: 805306422"},
        {{"cat", pkg, "soundfx", "small.wav"}, 0, ""},
        {{"check", pkg}, 2, "world1.xml\tEntry \"worlds/world1.xml\" is too large"},
        {{"add", pkg, "xml", "z.xml", "/dev/zero"}, 2,
         "\"/dev/zero\" holds more than 33554432 bytes"},
    };
    // Each case runs in its own child, so one command's memory never counts toward the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
        TCappedRun run = RunCapped(c.Args, dir.Path());
        EXPECT_EQ(run.Code, c.Code);
        // The small.wav case has an empty Says, which matches any output, so only its exit code 0
        // and memory are checked.
        EXPECT_THAT(run.Out, HasSubstr(c.Says));
        // 512 * 1024 KiB is 512 MiB, half the cap; this is checked even under the sanitizer, where
        // no cap is set.
        EXPECT_LT(run.PeakKiB, 512 * 1024);
    }
}

TEST(VrwHostileTest, NamesThatUnpackCouldNotWriteAreRefused) {
    TTempDir dir;
    const std::string pkg = dir / "game.vrw";
    const std::string file = dir / "in.xml";
    WriteFileBytes(file, Bytes("<a/>"));
    WritePackageFile(pkg, {{"xml", "game.xml", Bytes("<game/>")}});
    // Snapshot taken before any command, so the end can show that no refused command wrote to the
    // package.
    const std::vector<uint8_t> before = ReadFileBytes(pkg);
    // Empty folder or name, parent steps and slashes; the error quotes the entry as folder/name,
    // so add of "../x" in xml is reported as entry "xml/../x".
    const std::vector<std::vector<std::string>> refused = {
        {"add", pkg, "xml", "", file},      {"add", pkg, "", "a.xml", file},
        {"add", pkg, "xml", "../x", file},  {"add", pkg, "xml", "a/b", file},
        {"add", pkg, "xml", "..", file},    {"delete", pkg, "xml", ""},
        {"delete", pkg, "", "game.xml"},    {"cat", pkg, "xml", ""},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args[0] + " \"" + args[2] + "/" + args[3] + "\"");
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(RunVrw(args, in, out, err), VrwBadInput);
        EXPECT_THAT(err.str(), HasSubstr("entry \"" + args[2] + "/" + args[3] + "\""));
    }
    // Compared once after all commands, so a write by any one of them fails here.
    EXPECT_EQ(ReadFileBytes(pkg), before);
}

TEST(VrwHostileTest, PackRefusesSymbolicLinks) {
    TTempDir dir;
    WriteFileBytes(dir / "secret", Bytes("secret"));
    const struct {
        const char* Label;
        fs::path Link;
    } cases[] = {{"a linked file", "xml/hostname"}, {"a linked folder", "textures"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // The source tree is rebuilt each case, which removes the previous case's link.
        const fs::path src = dir.Path() / "src";
        fs::remove_all(src);
        fs::create_directories(src / "xml");
        WriteFileBytes((src / "xml/game.xml").string(), Bytes("<game/>"));
        // Both links point at the file outside src; in the second case the link stands where a
        // top-level folder would be.
        fs::create_symlink(dir.Path() / "secret", src / c.Link);
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(RunVrw({"pack", src.string(), dir / "game.vrw"}, in, out, err), VrwBadInput);
        EXPECT_THAT(err.str(), HasSubstr("is a symbolic link"));
        // Pack must refuse before it creates its output, since no package file may be left behind.
        EXPECT_FALSE(fs::exists(dir / "game.vrw"));
    }
}

TEST(VrwHostileTest, RepairDropsACutShortLastEntryAndSaysSo) {
    TTempDir dir;
    const std::string pkg = dir / "game.vrw";
    const std::string file = dir / "in.xml";
    WriteFileBytes(file, Bytes("<a/>"));
    TRawRecord cut = Record("worlds", "world1.xml", "<world/>");
    // The size field claims 10 bytes more than follow, so the last record runs past the end of the
    // file.
    cut.SizeField = int64_t(cut.Payload.size()) + 10;
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, Record("xml", "game.xml", "<game/>"));
    AppendRecord(bytes, cut);
    WriteFileBytes(pkg, bytes);
    std::istringstream in;
    std::ostringstream out, err;
    // Add refuses the damaged package, naming the cut entry and its offset and pointing to vrw
    // repair.
    EXPECT_EQ(RunVrw({"add", pkg, "xml", "a.xml", file}, in, out, err), VrwBadInput);
    EXPECT_THAT(err.str(), HasSubstr("\"worlds/world1.xml\" at offset"));
    EXPECT_THAT(err.str(), HasSubstr("vrw repair"));
    // Repair keeps the good first entry and reports the one it dropped on standard output.
    EXPECT_EQ(RunVrw({"repair", pkg}, in, out, err), VrwOk);
    EXPECT_THAT(out.str(), HasSubstr("dropped entry \"worlds/world1.xml\""));
    EXPECT_EQ(RunVrw({"add", pkg, "xml", "a.xml", file}, in, out, err), VrwOk);
    // Clears the repair report so StartsWith below sees only the list output.
    out.str("");
    EXPECT_EQ(RunVrw({"list", pkg}, in, out, err), VrwOk);
    // The kept entry stays first and the added one follows it.
    EXPECT_THAT(out.str(), testing::StartsWith("xml\tgame.xml"));
    EXPECT_THAT(out.str(), HasSubstr("xml\ta.xml"));
}

// An entry written under another letter case than one already there would be hidden by it (or
// would hide it): add refuses, says which entry is in the way, and changes nothing.
TEST(VrwHostileTest, AddRefusesANameAnotherEntryHoldsInOtherLetterCase) {
    const struct {
        const char* Label;
        std::vector<TRawRecord> Records;
        const char* Folder;
        const char* Name;
        const char* Refusal; // nullptr: added
    } cases[] = {
        {"beside two spellings",
         {Record("xml", "game.xml", "lower"), Record("XML", "GAME.XML", "upper")},
         "XML", "GAME.XML",
         "already holds entry \"xml/game.xml\", which differs from \"XML/GAME.XML\" only by "
         "letter case"},
        {"another spelling of the one entry",
         {Record("xml", "game.xml", "lower")},
         "xml", "Game.xml",
         "already holds entry \"xml/game.xml\""},
        {"an entry held twice", {Record("xml", "game.xml", "1"), Record("xml", "game.xml", "2")},
         "xml", "game.xml", "holds entry \"xml/game.xml\" 2 times"},
        {"the same spelling", {Record("xml", "game.xml", "old")}, "xml", "game.xml", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // A fresh folder for each case, so each package holds only that case's records.
        TTempDir dir;
        const std::string pkg = dir / "game.vrw";
        std::vector<uint8_t> bytes;
        for (const TRawRecord& r : c.Records) AppendRecord(bytes, r);
        WriteFileBytes(pkg, bytes);
        std::istringstream in("new");
        std::ostringstream out, err;
        // The name "-" makes add read the content from the input stream, here "new".
        const int code = RunVrw({"add", pkg, c.Folder, c.Name, "-"}, in, out, err);
        if (c.Refusal) {
            EXPECT_EQ(code, VrwBadInput);
            EXPECT_THAT(err.str(), HasSubstr(c.Refusal));
            // A refused add must leave every byte of the package as it was.
            EXPECT_EQ(ReadFileBytes(pkg), bytes);
        } else {
            EXPECT_EQ(code, VrwOk) << err.str();
            std::ostringstream content;
            // Cat by that spelling now returns the new content.
            EXPECT_EQ(RunVrw({"cat", pkg, c.Folder, c.Name}, in, content, err), VrwOk);
            EXPECT_EQ(content.str(), "new");
        }
    }
}

// Repair of a file that is no package would leave nothing of it.
TEST(VrwHostileTest, RepairAndListCallAFileThatIsNoPackageSoAndLeaveIt) {
    TTempDir dir;
    const std::string file = dir / "notes.txt";
    const std::vector<uint8_t> text = Bytes("nineteen bytes here");
    for (const std::vector<uint8_t>& bytes : {text, std::vector<uint8_t>(120, 'x')}) {
        SCOPED_TRACE(bytes.size());
        WriteFileBytes(file, bytes);
        for (const char* command : {"repair", "list", "check"}) {
            SCOPED_TRACE(command);
            std::istringstream in;
            std::ostringstream out, err;
            EXPECT_EQ(RunVrw({command, file}, in, out, err), VrwBadInput);
            // The message may go to either stream, so both are searched.
            EXPECT_THAT(out.str() + err.str(),
                        HasSubstr("\"" + file + "\" is not a Mossgate package"));
            // Checked after each command, so repair in particular must leave the file's bytes as
            // they were.
            EXPECT_EQ(ReadFileBytes(file), bytes);
        }
    }
}
