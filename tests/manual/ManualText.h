#pragma once
// Reading the author's manual in tests: its pages, headings, links and the "Menu > Command"
// names it gives the editor's commands.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace manualtest {

namespace fs = std::filesystem;

inline fs::path ManualDir() {
    return fs::path(VRW_SOURCE_DIR) / "docs" / "manual";
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Page(const std::string& name) {
    return ReadFile(ManualDir() / name);
}

// Every page of the manual, by file name.
inline std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ManualDir()))
        if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
    return names;
}

// All matches of group 1 of pattern in text.
inline std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

} // namespace manualtest
