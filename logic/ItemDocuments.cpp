#include "logic/ItemDocuments.h"

#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

namespace {

std::string OwnerKey(const std::string& worldEntry, const std::string& worldId) {
    return worldEntry + '\0' + worldId;
}

} // namespace

void TItemDocuments::Clear() {
    Version = 0;
    Documents.clear();
    Indexed = false;
    Owners.clear();
    FirstBroken = SIZE_MAX;
    BrokenError.clear();
}

void TItemDocuments::Refresh(TDataFile& package) {
    // Versions are never shared between stores, so a new package is a change too.
    const uint64_t now = package.Version();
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
    if (package.ReadEntry("items", entry, text) >= 0) {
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
    }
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
