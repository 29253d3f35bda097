/*
 * Tests the logger's line format and the sessions that write a log around a program run. Each line
 * is one CR LF terminated record, with control characters escaped so a value cannot start a line
 * of its own. A session writes start and end lines to "<program>.log" and replaces any earlier
 * log. When the program's folder cannot take the log, it moves to a folder under the state
 * directory, and with nowhere to write it goes to standard error. The helpers read a log back and
 * split it into lines, and TEnvOverride changes environment variables only for one test.
 */
#include "log/Logger.h"
#include "common/Stream.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

namespace {

// Reads the raw bytes, so the CR LF endings reach Lines unchanged.
std::string ReadText(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Splits on CR LF and keeps only lines that end with one. For "a\r\nb", it returns {"a"}, start
// stays at 3 against a size of 4, and the expectation fails.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

// Group 1 is the message and group 2 the context. The first .* is greedy, so a message holding "
// IN : " would be split at the last one.
const std::regex LineShape(R"(STATUS INFO : @ \S.* MSG : (.*) IN : (.*))");

// Restores an environment variable when the test ends.
class TEnvOverride {
public:
    // Records whether the variable was set at all, so the destructor can tell an unset variable
    // from an empty one.
    TEnvOverride(const char* name, const std::string& value) : Name(name) {
        if (const char* old = std::getenv(name)) Old = old, HadOld = true;
        setenv(name, value.c_str(), 1);
    }
    // Name keeps the pointer passed in, so it must outlive this object; every test here passes a
    // string literal.
    ~TEnvOverride() { HadOld ? (void)setenv(Name, Old.c_str(), 1) : (void)unsetenv(Name); }

private:
    const char* Name;
    std::string Old;
    bool HadOld = false;
};

} // namespace

TEST(LoggerTest, LineFormatIsExact) {
    EXPECT_EQ(TLogger::FormatLine("14:03:27", "Starting Application", "Initialization"),
              "STATUS INFO : @ 14:03:27 MSG : Starting Application IN : Initialization\r\n");
    // Empty fields still keep their labels, which leaves two spaces after "MSG :" and one after
    // "IN :".
    EXPECT_EQ(TLogger::FormatLine("1", "", ""), "STATUS INFO : @ 1 MSG :  IN : \r\n");
    // A value from a document cannot forge a line of its own.
    EXPECT_EQ(TLogger::FormatLine("1", "x\r\nSTATUS INFO : @ 2 MSG : forged\\", "a\tb\x7f"),
              "STATUS INFO : @ 1 MSG : x\\x0D\\x0ASTATUS INFO : @ 2 MSG : forged\\ IN : "
              "a\\x09b\\x7F\r\n");
}

// Four lines are expected: the session's start line, the two logged lines (an empty message
// included), and the end line.
TEST(LoggerTest, RunWritesFirstLinesAndLastLineBesideTheProgram) {
    TTempDir dir;
    std::string program = dir / "engine";
    {
        TLogSession session(program);
        Log("load soundfx", "init");
        Log("", "");
        EXPECT_EQ(ProgramLogger()->LogPath(), program + ".log");
    }
    // Read only after the session's scope closes, because the end line is written when the session
    // ends.
    std::vector<std::string> lines = Lines(ReadText(program + ".log"));
    ASSERT_EQ(lines.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"Starting Application", "Initialization"},
        {"load soundfx", "init"},
        {"", ""},
        {"Terminating Application", "Finalization"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, LineShape));
        EXPECT_EQ(m[1], expected[i].first);
        EXPECT_EQ(m[2], expected[i].second);
    }
}

TEST(LoggerTest, ASecondRunReplacesTheFirstRunsLog) {
    TTempDir dir;
    std::string program = dir / "editor";
    {
        TLogSession first(program);
        Log("only in the first run", "test");
    }
    { TLogSession second(program); }
    std::string text = ReadText(program + ".log");
    EXPECT_EQ(text.find("only in the first run"), std::string::npos);
    EXPECT_EQ(Lines(text).size(), 2u);
}

TEST(LoggerTest, LogWithoutAProgramLoggerDoesNothing) {
    // With no logger set, Log must neither write anything nor create a logger.
    SetProgramLogger(nullptr);
    Log("nobody listens", "test");
    EXPECT_EQ(ProgramLogger(), nullptr);
}

TEST(LoggerTest, UnwritableProgramFolderFallsBackToTheStateDirectory) {
    TTempDir dir;
    // A folder that does not exist cannot take the log, whoever runs the test.
    std::string program = dir / "missing/engine";
    TEnvOverride state("XDG_STATE_HOME", dir.Path().string() + "/state");
    {
        TLogSession session(program);
        Log("still logging", "test");
        // The fallback path is the state directory, then the program's file name as a folder, then
        // that name plus ".log".
        EXPECT_EQ(ProgramLogger()->LogPath(), dir / "state/engine/engine.log");
    }
    EXPECT_THAT(ReadText(dir / "state/engine/engine.log"), testing::HasSubstr("still logging"));
}

TEST(LoggerTest, StateDirectoryDefaultsToLocalStateInHome) {
    // An empty XDG_STATE_HOME counts as unset, and HOME/.local/state is used. Only the program's
    // file name is kept, not its folder "/opt/game".
    TEnvOverride state("XDG_STATE_HOME", "");
    TEnvOverride home("HOME", "/home/someone");
    EXPECT_EQ(LogPathInStateDir("/opt/game/engine"),
              "/home/someone/.local/state/engine/engine.log");
}

TEST(LoggerTest, WithNowhereToWriteTheLogGoesToStandardError) {
    TTempDir dir;
    WriteFileBytes(dir / "file", {});
    // Paths below a regular file can never be created.
    TEnvOverride state("XDG_STATE_HOME", dir / "file");
    TEnvOverride home("HOME", dir / "file");
    testing::internal::CaptureStderr();
    {
        TLogSession session(dir / "missing/engine");
        Log("to stderr", "test");
        EXPECT_EQ(ProgramLogger()->LogPath(), "");
    }
    // Captured only after the session closes so the end line, written on teardown, is included.
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_THAT(text, testing::HasSubstr("MSG : to stderr IN : test\r\n"));
    EXPECT_THAT(text, testing::HasSubstr("MSG : Terminating Application IN : Finalization\r\n"));
}
