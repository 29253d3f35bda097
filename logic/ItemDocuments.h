#pragma once
// The package's item-events documents, each read and parsed once, found by entry or by the
// world item they belong to. Collisions, clicks and events look them up many times a second,
// while the package changes only when the editor or a tool writes it: what was parsed is kept
// until the package's version changes, and then read again as it is now.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class TDataFile;
class TMemoryStream;
class TXMLNode;

class TItemDocuments {
public:
    TItemDocuments();
    ~TItemDocuments();
    TItemDocuments(const TItemDocuments&) = delete;
    TItemDocuments& operator=(const TItemDocuments&) = delete;

    // Forgets everything read.
    void Clear();

    // Starts reading and parsing every item-events document of the package file at path on a
    // worker thread, with a store of its own, while the scene loads. The first lookup takes
    // the documents over where the file is still as the worker read it.
    void ReadAhead(const std::string& path);

    // The top element "item" of items/entry; nullptr when the package has no such entry. A
    // document that does not parse or lacks its top element raises EGameDataError naming the
    // entry. The element stays valid for as long as it is held.
    std::shared_ptr<const TXMLNode> Find(TDataFile& package, const std::string& entry);

    // The number of the first item-events document, in package order, whose world_id is
    // worldId and whose world is that of worldEntry ("world1.xml"); 0 when there is none.
    // Matching documents not named by a number are passed over, with a log line. A document
    // before the match (or any, without one) that does not parse raises as Find does.
    int32_t NumberFor(TDataFile& package, const std::string& worldEntry,
                      const std::string& worldId);

    // Reads and parses every item-events document now, so that the first collision or click
    // of a scene does not wait for it.
    void Prepare(TDataFile& package);

private:
    struct TParsed {
        std::shared_ptr<const TXMLNode> Top; // nullptr: missing or broken
        std::string Error;                   // why the document could not be used
    };
    struct TOwner {
        size_t Position = 0; // in package order
        bool Numbered = false; // the entry is named by a number
        int32_t Number = 0;
        std::string Entry;
    };

    struct TAhead;

    static TParsed ParseDocument(const std::string& entry, TMemoryStream& text);
    void Refresh(TDataFile& package);
    const TParsed& Parsed(TDataFile& package, const std::string& entry);
    void BuildIndex(TDataFile& package);

    std::unique_ptr<TAhead> Ahead;
    std::thread Worker;
    uint64_t Version = 0;
    std::unordered_map<std::string, TParsed> Documents; // by folded entry name
    bool Indexed = false;
    // world entry + '\0' + world_id, in package order
    std::unordered_map<std::string, std::vector<TOwner>> Owners;
    size_t FirstBroken = SIZE_MAX;
    std::string BrokenError;
};

// The running game's item-events documents.
TItemDocuments& GameItemDocuments();
