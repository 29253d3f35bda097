/*
 * Turns an author's file into package entries and writes them. ImportFile chooses the converter by
 * kind and reads the file's bytes itself, except for meshes, which read their own model and the
 * textures beside it. Every failure surfaces as EImportRefused naming the file. StoreImport checks
 * every name before writing any entry, then writes each entry in place of any entry of that name.
 */
#include "import/AssetImport.h"

#include "common/Stream.h"
#include "import/ImageImport.h"
#include "import/MeshImport.h"
#include "import/SoundImport.h"
#include "package/DataFile.h"

#include <filesystem>

void RefuseImport(const std::string& fileName, const std::string& why) {
    throw EImportRefused("Cannot import \"" + fileName + "\": " + why);
}

std::string ConvertedName(const std::string& path, const std::string& extension) {
    std::filesystem::path name = std::filesystem::path(path).filename();
    return name.replace_extension(extension).string();
}

std::vector<TImportedEntry> ImportFile(TImportKind kind, const std::string& path) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    // Meshes read the model and its neighbouring texture files themselves, so the byte read below
    // is skipped for them.
    if (kind == TImportKind::Mesh) return ImportMesh(path);
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const EVrwError& e) {
        // A read failure becomes a refusal that names only the file, not its folder.
        RefuseImport(fileName, e.what());
    }
    switch (kind) {
    case TImportKind::Texture:
        return {ImportImage(fileName, bytes)};
    case TImportKind::Sound:
        return {ImportSound(fileName, bytes)};
    case TImportKind::Music:
        return {ImportMusic(fileName, bytes)};
    case TImportKind::Mesh:
        break;
    }
    return {};
}

void CheckImportNames(const std::vector<TImportedEntry>& entries) {
    for (const TImportedEntry& e : entries)
        if (e.Name.empty() || e.Name.size() > static_cast<size_t>(EntryNameSize))
            throw EImportRefused("Cannot store \"" + e.Name +
                                 "\": a package entry's name holds 1 to " +
                                 std::to_string(EntryNameSize) + " characters.");
}

void StoreImport(TDataFile& package, const std::vector<TImportedEntry>& entries) {
    CheckImportNames(entries);
    for (const TImportedEntry& e : entries) {
        // An existing entry is deleted before the write, so the new bytes replace it rather than
        // sit beside it.
        if (package.EntryExists(e.Folder, e.Name)) package.DeleteEntry(e.Folder, e.Name);
        TMemoryStream bytes(e.Bytes);
        package.WriteEntry(e.Folder, e.Name, bytes);
    }
}
