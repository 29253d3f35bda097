#include "tools/gen/GamePackage.h"

#include "common/AtomicFile.h"
#include "common/Errors.h"
#include "common/Stream.h"
#include "package/DataFile.h"
#include "package/lha.h"
#include "tools/gen/DemoGame.h"
#include "tools/gen/GameDocuments.h"
#include "tools/gen/StarterGame.h"
#include "xml/Strlib.h"

#include <filesystem>
#include <set>

namespace {

void Append(std::vector<TEntry>& to, std::vector<TEntry> from) {
    for (TEntry& e : from) to.push_back(std::move(e));
}

} // namespace

std::vector<TEntry> DemoPackageEntries(const TFonts& fonts) {
    std::vector<TEntry> entries = GameEntries(DemoGame());
    Append(entries, InterfaceEntries(fonts));
    Append(entries, DemoAssetEntries(fonts));
    return entries;
}

std::vector<TEntry> StarterPackageEntries(const TFonts& fonts) {
    std::vector<TEntry> entries = GameEntries(StarterGame());
    Append(entries, InterfaceEntries(fonts));
    Append(entries, StarterAssetEntries());
    return entries;
}

std::vector<uint8_t> BuildPackage(const std::vector<TEntry>& entries) {
    std::set<std::string> seen;
    TMemoryStream package;
    for (const TEntry& e : entries) {
        const std::string where = "\"" + e.Folder + "/" + e.Name + "\"";
        for (const std::string& part : {e.Folder, e.Name})
            if (part.empty() || part.size() > static_cast<size_t>(EntryNameSize))
                throw EInvalidOperation("entry " + where + ": names are 1 to 36 characters");
        if (!seen.insert(LowerCase(e.Folder) + '\0' + LowerCase(e.Name)).second)
            throw EInvalidOperation("entry " + where + " is there twice");
        TMemoryStream content(e.Data);
        TMemoryStream packed;
        CompressStream(content, packed);
        WriteEntryRecord(package, e.Folder, e.Name, static_cast<int32_t>(packed.Size()),
                         packed.Memory());
    }
    return package.Data();
}

void WritePackageFile(const std::string& path, const std::vector<TEntry>& entries) {
    std::vector<uint8_t> bytes = BuildPackage(entries);
    TAtomicFile file(path);
    file.Write(bytes.data(), static_cast<long long>(bytes.size()));
    file.Commit();
}

void WriteTemplates(const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const TEntry& e : TemplateEntries())
        WriteFileBytes((std::filesystem::path(dir) / e.Name).string(), e.Data);
}
