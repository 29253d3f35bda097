#pragma once
// The package store: a game is one file holding a flat sequence of entries, each an 80-byte
// header (magic, folder, name, payload size) followed by the LZH-compressed payload.
#include "common/Stream.h"

#include <cstdint>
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

private:
    std::string Path;
    std::unique_ptr<TFileStream> File;
};
