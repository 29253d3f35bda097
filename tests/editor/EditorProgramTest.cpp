// The editor program itself: its options and the package named on its command line.
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <thread>

// The test's own environment, handed on to the spawned editor after the added variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The editor copied into a scratch folder, so that its log lands there; started offscreen
// and ended by the test once its log holds what the test waits for.
class TEditorRun {
public:
    // copy_file fails if "editor" already exists, so each run needs its own scratch folder.
    explicit TEditorRun(const TTempDir& dir) : Dir(dir.Path()) {
        fs::copy_file(EDITOR_PROGRAM, Dir / "editor");
    }
    ~TEditorRun() { Stop(); }

    // Spawns the copy with one argument, offscreen, with its config home inside the scratch
    // folder, then the inherited environment.
    void Start(const std::string& argument) {
        const std::string program = (Dir / "editor").string();
        // Its settings (the recent packages) stay in the scratch folder.
        std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                        "XDG_CONFIG_HOME=" + (Dir / "config").string()};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp, argv = {const_cast<char*>(program.c_str()),
                                         const_cast<char*>(argument.c_str()), nullptr};
        // The pointers point into env, which lives until posix_spawn returns.
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&Pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()),
                  0);
    }
    // Waits until the log holds text.
    bool LogShows(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string Log() const { return ReadText(Dir / "editor.log"); }
    // Kills and reaps the process; resetting Pid makes the destructor's second call do nothing.
    void Stop() {
        if (Pid <= 0) return;
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        Pid = -1;
    }

private:
    fs::path Dir;
    pid_t Pid = -1;
};

} // namespace

// --help and --version exit 0; an unknown option exits 2, with stderr merged into the captured
// output.
TEST(EditorProgramTest, HelpVersionAndWrongUse) {
    const std::string editor = Quoted(EDITOR_PROGRAM);
    TToolRun help = RunTool(editor + " --help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("Usage: editor [PACKAGE]"), std::string::npos) << help.Output;
    TToolRun version = RunTool(editor + " --version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Output, "editor (Mossgate editor) 0.1.0\n");
    TToolRun wrong = RunTool("QT_QPA_PLATFORM=offscreen " + editor + " --frobnicate 2>&1");
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_NE(wrong.Output.find("unknown option --frobnicate"), std::string::npos) << wrong.Output;
}

TEST(EditorProgramTest, OpensThePackageNamedOnItsCommandLine) {
    TTempDir dir;
    const std::string package = dir / "demo.vrw";
    fs::copy_file(std::string(VRW_BINARY_DIR) + "/demo/demo.vrw", package);
    TEditorRun run(dir);
    run.Start(package);
    // This log line is waited for as the sign that the package was opened.
    EXPECT_TRUE(run.LogShows("MSG : done IN : opengame")) << run.Log();
}

TEST(EditorProgramTest, AMissingPackageOnTheCommandLineIsReportedAndNotCreated) {
    TTempDir dir;
    const std::string missing = dir / "missing.vrw";
    TEditorRun run(dir);
    run.Start(missing);
    EXPECT_TRUE(run.LogShows("does not exist")) << run.Log();
    // The editor is stopped before the check, so it cannot create the file afterwards.
    run.Stop();
    EXPECT_FALSE(fs::exists(missing));
}
