// A writer killed at any moment must leave a package that opens, through any of its names, and
// whose every entry holds either its old or its new content.
#include "package/DataFile.h"

#include "common/Errors.h"
#include "tests/package/PackageBytes.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::vector<std::string> StableNames = {"game.xml", "scenes.xml", "world1.xml", "1.xml"};
const std::string VolatileName = "2.xml";

// Content that names its entry and version, so a check can tell a whole write from a torn one.
std::string Content(const std::string& name, int version) {
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>()(name)) * 31u +
                     static_cast<unsigned>(version));
    std::string text = name + ":" + std::to_string(version) + ":";
    size_t size = 6000 + rng() % 10000;
    while (text.size() < size) text.push_back(static_cast<char>('a' + rng() % 20));
    return text;
}

// The version the content holds, or -1 when it is not a whole version of that entry.
int VersionOf(const std::string& name, const std::string& text) {
    size_t colon = text.find(':', name.size() + 1);
    if (text.compare(0, name.size() + 1, name + ":") != 0 || colon == std::string::npos) return -1;
    int version = std::stoi(text.substr(name.size() + 1, colon - name.size() - 1));
    return Content(name, version) == text ? version : -1;
}

void Write(TDataFile& package, const std::string& name, int version) {
    TMemoryStream source(Content(name, version));
    package.WriteEntry("xml", name, source);
}

// The packed contents of every entry at the versions one writer cycles through, made before
// the writer starts: the writer then spends its time in the store, where the kills must land.
using TPayloads = std::map<std::pair<std::string, int>, std::vector<uint8_t>>;

TPayloads PayloadsFor(int firstVersion) {
    TPayloads payloads;
    auto add = [&](const std::string& name, int version) {
        payloads[{name, version}] = Packed(Content(name, version));
    };
    for (int version : {firstVersion, firstVersion + 1}) {
        for (const auto& name : StableNames) add(name, version);
        add(VolatileName, version);
        add(VolatileName, version + 500);
    }
    return payloads;
}

void WriteRaw(TDataFile& package, const TPayloads& payloads, const std::string& name, int version) {
    const std::vector<uint8_t>& packed = payloads.at({name, version});
    package.WriteRawEntry("xml", name, static_cast<int32_t>(packed.size()), packed.data());
}

[[noreturn]] void WriteForever(const std::string& path, int firstVersion,
                               const TPayloads& payloads) {
    try {
        TDataFile package(path);
        for (int i = 0;; ++i) {
            const int version = firstVersion + i % 2;
            for (const auto& name : StableNames) WriteRaw(package, payloads, name, version);
            package.DeleteEntry("xml", VolatileName);
            WriteRaw(package, payloads, VolatileName, version);
            // Replacing the entry that is already last changes only the end of the file.
            WriteRaw(package, payloads, VolatileName, version + 500);
        }
    } catch (const EVrwError&) {
        _exit(3);
    }
}

} // namespace

TEST(DataFileCrashTest, KillingAWriterAtRandomMomentsNeverTearsAnEntry) {
    // In memory where the system has a folder there: syncing costs nothing, so the kills
    // land mostly while records are moved and written, not while the disk catches up.
    std::error_code ec;
    TTempDir dir(std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                                              : std::filesystem::temp_directory_path());
    const std::string path = dir / "game.vrw";
    {
        TDataFile package(path);
        for (const auto& name : StableNames) Write(package, name, 0);
    }
    // Every other check opens the package through a second name of the same file.
    const std::string otherName = dir / "same-game.vrw";
    std::filesystem::create_hard_link(path, otherName);
    std::map<std::string, int> lastSeen;
    std::mt19937 rng(20261213);
    int version = 1;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const TPayloads payloads = PayloadsFor(version);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteForever(path, version, payloads);
        std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        TDataFile package(round % 2 ? otherName : path);
        std::map<std::string, int> count;
        for (const auto& e : package.Entries()) ++count[e.Name];
        for (const auto& [name, n] : count) EXPECT_EQ(n, 1) << name;
        for (const auto& name : StableNames) {
            TMemoryStream content;
            ASSERT_GT(package.ReadEntry("xml", name, content), 0) << name << " vanished";
            int seen = VersionOf(name, content.AsString());
            ASSERT_GE(seen, 0) << name << " holds torn content";
            EXPECT_GE(seen, lastSeen[name]) << name << " went back to an older version";
            lastSeen[name] = seen;
        }
        TMemoryStream content;
        if (package.ReadEntry("xml", VolatileName, content) >= 0) {
            EXPECT_GE(VersionOf(VolatileName, content.AsString()), 0);
        }
        version += 1000;
    }
}
