#pragma once
// The package store: a game is one file holding a flat sequence of entries, each an 80-byte
// header (magic, folder, name, payload size) followed by the LZH-compressed payload.
#include "common/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t EntryMagic = 274;
constexpr int EntryHeaderSize = 80;
constexpr int EntryNameSize = 36;
constexpr int EntryFolderOffset = 4;
constexpr int EntryNameOffset = 40;
constexpr int EntrySizeOffset = 76;

struct TEntryHeader {
    int32_t Magic = EntryMagic;
    std::string Folder;
    std::string Name;
    int32_t Size = 0;
};

// One record of a package as the tools list it.
struct TEntryInfo {
    std::string Folder;
    std::string Name;
    int64_t Offset = 0;        // of the header
    int32_t StoredSize = 0;    // payload bytes, length prefix included
    int64_t UnpackedSize = -1; // the payload's length prefix; -1 when the payload is cut short
};

// How the store compares folder and entry names: whole, without regard to letter case
// (ASCII and Latin-1 letters). FoldEntryName gives the form two equal names share.
std::string FoldEntryName(std::string name);
bool SameEntryName(const std::string& a, const std::string& b);

// Writes one record (header and payload) at the stream's position.
void WriteEntryRecord(TStream& out, const std::string& folder, const std::string& name,
                      int32_t size, const void* buffer);

// One entry of a package built in one pass: its content before compression.
struct TPackageEntry {
    std::string Folder;
    std::string Name;
    std::vector<uint8_t> Data;
};

// A whole new package, entries compressed and stored in the order given. Raises
// EInvalidOperation for a name the format cannot hold (empty, over 36 characters) or two
// entries that are one to the store (same folder and name, letter case ignored), of which only
// the first could ever be read.
std::vector<uint8_t> BuildPackage(const std::vector<TPackageEntry>& entries);
// Writes BuildPackage's bytes beside path and renames them into place.
void WritePackageFile(const std::string& path, const std::vector<TPackageEntry>& entries);

// Every write and delete builds the new package beside the old one and renames it into place,
// so that a crash at any moment leaves a package whose every entry holds its old or its new
// content. The file is reopened after each such change.
class TDataFile {
public:
    // Opens the package at path for reading and writing, or creates it empty when no file of
    // that name exists. Never reads the file.
    explicit TDataFile(const std::string& path);
    ~TDataFile();
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;

    const std::string& FileName() const { return Path; }

    bool FindEntry(const std::string& folder, const std::string& name, TEntryHeader& header);
    bool EntryExists(const std::string& folder, const std::string& name);
    void ListEntries(const std::string& folder, std::vector<std::string>& list);
    int32_t ReadEntry(const std::string& folder, const std::string& name, TStream& destination);
    int32_t WriteEntry(const std::string& folder, const std::string& name, TStream& source);
    int32_t WriteRawEntry(const std::string& folder, const std::string& name, int32_t size,
                          const void* buffer);
    void DeleteEntry(const std::string& folder, const std::string& name);

    // Every record in file order, whatever its folder.
    std::vector<TEntryInfo> Entries();
    // Reads one record found by Entries(), also one that a same-named earlier entry hides.
    // Same result and errors as ReadEntry.
    int32_t ReadRecord(const TEntryInfo& entry, TStream& destination);

private:
    struct TEntryLocation {
        int64_t Offset = 0; // of the header
        TEntryHeader Header;
    };
    void Reopen();
    int32_t ReadPayload(const TEntryHeader& header, int64_t offset, TStream& destination);
    // Walks the headers from the start of the file. With list, collects the names of the
    // folder's entries; otherwise stops at the first match.
    bool Scan(const std::string& folder, const std::string& name, TEntryLocation& found,
              std::vector<std::string>* list);
    // Calls visit for each header in file order until it returns true.
    bool Walk(const std::function<bool(const TEntryHeader&, int64_t offset)>& visit);
    // Replaces the file by a copy without the first match of (folder, name) and with the
    // record append (when given) at its end.
    void Rewrite(const std::string& folder, const std::string& name, const TMemoryStream* append);

    std::string Path;
    std::unique_ptr<TFileStream> File;
};
