#include "logic/ItemDocuments.h"

#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unordered_set>

namespace {

std::string OwnerKey(const std::string& worldEntry, const std::string& worldId) {
    return worldEntry + '\0' + worldId;
}

// What tells the file's content apart, as the store tells it: the same file, unchanged since
// (every write through a store changes its size or times).
std::string FileState(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec);
}

} // namespace

// The worker's result: the documents parsed, each entry once, from the file as State says.
struct TItemDocuments::TAhead {
    std::string Path;
    std::string State; // "" when the worker could not read the package
    std::vector<std::pair<std::string, TParsed>> Parsed;
};

TItemDocuments::TItemDocuments() = default;

TItemDocuments::~TItemDocuments() {
    if (Worker.joinable()) Worker.join();
}

void TItemDocuments::Clear() {
    if (Worker.joinable()) Worker.join();
    Ahead.reset();
    Version = 0;
    Documents.clear();
    Indexed = false;
    Owners.clear();
    FirstBroken = SIZE_MAX;
    BrokenError.clear();
}

TItemDocuments::TParsed TItemDocuments::ParseDocument(const std::string& entry,
                                                      TMemoryStream& text) {
    TParsed parsed;
    const std::string where = "Package entry \"items/" + entry + "\": ";
    try {
        std::shared_ptr<TXMLNode> root = TXMLStringReader(text.AsString()).Parse();
        if (const TXMLNode* top = root->FindChild("item"))
            parsed.Top = std::shared_ptr<const TXMLNode>(root, top);
        else
            parsed.Error = where + "element \"item\" is missing.";
    } catch (const EVrwError& e) {
        parsed.Error = where + e.what();
    }
    return parsed;
}

void TItemDocuments::ReadAhead(const std::string& path) {
    Clear();
    // The store would create a missing file.
    if (!std::filesystem::is_regular_file(path)) return;
    Ahead = std::make_unique<TAhead>();
    Ahead->Path = path;
    TAhead* ahead = Ahead.get();
    try {
        Worker = std::thread([ahead] {
            try {
                TDataFile package(ahead->Path);
                // Writers wait while this lock is held: the file stays as State says.
                const TDataFile::THold hold(package, false);
                ahead->State = FileState(ahead->Path);
                std::vector<std::string> entries;
                package.ListEntries("items", entries);
                std::unordered_set<std::string> seen;
                for (const std::string& entry : entries) {
                    if (!seen.insert(FoldEntryName(entry)).second) continue;
                    TMemoryStream text;
                    // A damaged entry is left to the lookup, which raises what it says.
                    try {
                        if (package.ReadEntry("items", entry, text) < 0) continue;
                    } catch (const std::exception&) {
                        continue;
                    }
                    ahead->Parsed.emplace_back(entry, ParseDocument(entry, text));
                }
            } catch (const std::exception&) {
                ahead->State.clear();
            }
        });
    } catch (const std::system_error&) {
        // Without a thread the documents are read when first looked for.
        Ahead.reset();
    }
}

void TItemDocuments::Refresh(TDataFile& package) {
    // Versions are never shared between stores, so a new package is a change too.
    const uint64_t now = package.Version();
    if (Ahead) {
        if (Worker.joinable()) Worker.join();
        const std::unique_ptr<TAhead> ahead = std::move(Ahead);
        Clear();
        Version = now;
        // The caller holds the package's lock, so the file stays as it is while compared.
        if (!ahead->State.empty() && ahead->State == FileState(package.FileName()))
            for (auto& [entry, parsed] : ahead->Parsed)
                Documents.emplace(FoldEntryName(entry), std::move(parsed));
        return;
    }
    if (now == Version) return;
    Clear();
    Version = now;
}

const TItemDocuments::TParsed& TItemDocuments::Parsed(TDataFile& package,
                                                      const std::string& entry) {
    const std::string key = FoldEntryName(entry);
    if (const auto found = Documents.find(key); found != Documents.end()) return found->second;
    TParsed parsed;
    TMemoryStream text;
    if (package.ReadEntry("items", entry, text) >= 0) parsed = ParseDocument(entry, text);
    return Documents.emplace(key, std::move(parsed)).first->second;
}

std::shared_ptr<const TXMLNode> TItemDocuments::Find(TDataFile& package, const std::string& entry) {
    const TDataFile::THold hold(package, false);
    Refresh(package);
    const TParsed& parsed = Parsed(package, entry);
    if (!parsed.Error.empty()) throw EGameDataError(parsed.Error);
    return parsed.Top;
}

void TItemDocuments::BuildIndex(TDataFile& package) {
    std::vector<std::string> entries;
    package.ListEntries("items", entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        const TParsed& parsed = Parsed(package, entry);
        if (!parsed.Error.empty() && FirstBroken == SIZE_MAX) {
            FirstBroken = i;
            BrokenError = parsed.Error;
        }
        if (!parsed.Top) continue;
        const TXMLNode* worldId = parsed.Top->FindChild("world_id");
        const TXMLNode* world = parsed.Top->FindChild("world");
        if (!worldId || !world) continue;
        TOwner owner;
        owner.Position = i;
        owner.Entry = entry;
        owner.Numbered =
            entry.size() > 4 && TryStrToInt(entry.substr(0, entry.size() - 4), owner.Number);
        Owners[OwnerKey("world" + world->Value + ".xml", worldId->Value)].push_back(owner);
    }
    Indexed = true;
}

void TItemDocuments::Prepare(TDataFile& package) {
    const TDataFile::THold hold(package, false);
    Refresh(package);
    if (!Indexed) BuildIndex(package);
}

int32_t TItemDocuments::NumberFor(TDataFile& package, const std::string& worldEntry,
                                  const std::string& worldId) {
    Prepare(package);
    const auto found = Owners.find(OwnerKey(worldEntry, worldId));
    if (found != Owners.end()) {
        for (const TOwner& owner : found->second) {
            // Looked for in package order, a broken document met first stops the search.
            if (owner.Position > FirstBroken) break;
            if (owner.Numbered) return owner.Number;
            Log("item-events document \"items/" + owner.Entry +
                    "\" is not named by a number: passed over",
                "LoadItemEvents");
        }
    }
    if (FirstBroken != SIZE_MAX) throw EGameDataError(BrokenError);
    return 0;
}

TItemDocuments& GameItemDocuments() {
    static TItemDocuments documents;
    return documents;
}
