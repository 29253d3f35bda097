#pragma once
// A scratch folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <string>

class TTempDir {
public:
    // In parent when given (a folder in memory, say), else in the system's temporary folder.
    explicit TTempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / "vrwtest-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
    }
    ~TTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return Dir; }
    std::string operator/(const std::string& name) const { return (Dir / name).string(); }

private:
    std::filesystem::path Dir;
};
