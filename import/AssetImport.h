#pragma once
// Importing an author's file into the package: the entries an import makes, the refusal that
// names the file and says why, and storing. Nothing is stored unless the whole import
// succeeded, so a refused file leaves the package as it was.
#include "common/Errors.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataFile;

// One entry an import stores: a mesh brings the textures its materials name.
struct TImportedEntry {
    std::string Folder;
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// A file the importers cannot read or the player could not use. The message names the file
// and says why: "Cannot import "wall.png": ...".
class EImportRefused : public EVrwError {
public:
    using EVrwError::EVrwError;
};
[[noreturn]] void RefuseImport(const std::string& fileName, const std::string& why);

// The name of the file without its folder, its extension replaced by extension (".tga").
std::string ConvertedName(const std::string& path, const std::string& extension);

// What the file becomes. Music keeps Ogg Vorbis as it is; everything else of a sound becomes
// 16-bit PCM WAV.
enum class TImportKind { Texture, Mesh, Sound, Music };

// Reads the file at path (and, for a mesh, the files beside it that it names) and converts it.
// Raises EImportRefused when it cannot.
std::vector<TImportedEntry> ImportFile(TImportKind kind, const std::string& path);

// Raises EImportRefused when a name is one the package cannot hold.
void CheckImportNames(const std::vector<TImportedEntry>& entries);
// Writes every entry, each replacing the entry of its name (letter case ignored). The names
// are checked first, so that a name the package cannot hold stores nothing.
void StoreImport(TDataFile& package, const std::vector<TImportedEntry>& entries);
