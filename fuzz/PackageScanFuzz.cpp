// Treats the input as a package file: every scan, read, write and delete must either work or
// raise one of the kit's errors, and a write must leave a package whose entries still read.
#include "common/Errors.h"
#include "fuzz/FuzzScratch.h"
#include "package/DataFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchPath() {
    static const std::string path = FuzzScratchPath("vrwfuzz");
    return path;
}

std::string Read(TDataFile& package, const std::string& folder, const std::string& name) {
    TMemoryStream content;
    package.ReadEntry(folder, name, content);
    return content.AsString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchPath();
    WriteFileBytes(path, std::vector<uint8_t>(data, data + size));
    try {
        TDataFile package(path);
        std::vector<TEntryInfo> entries = package.Entries();
        // What reads before the write must read the same after it.
        std::map<std::pair<std::string, std::string>, std::string> readable;
        for (const TEntryInfo& e : entries) {
            std::vector<std::string> list;
            package.ListEntries(e.Folder, list);
            try {
                std::string content = Read(package, e.Folder, e.Name);
                if (!SameEntryName(e.Folder, "fuzz") && !e.Name.empty())
                    readable.emplace(std::pair{e.Folder, e.Name}, content);
            } catch (const EDamagedData&) {
            }
        }
        TMemoryStream fresh(std::string("fresh content"));
        package.WriteEntry("fuzz", "new.xml", fresh);
        if (Read(package, "fuzz", "new.xml") != "fresh content") abort();
        for (const auto& [key, content] : readable)
            if (Read(package, key.first, key.second) != content) abort();
        package.DeleteEntry("fuzz", "new.xml");
        if (!entries.empty()) package.DeleteEntry(entries.front().Folder, entries.front().Name);
    } catch (const EVrwError&) {
        // Every refusal is one of the kit's errors; anything else escapes and is a finding.
    }
    unlink(path.c_str());
    return 0;
}
