#include "editor/AssetLibrary.h"

#include "assets/gl3ds.h"
#include "common/Errors.h"
#include "common/Stream.h"
#include "editor/EntryWrites.h"
#include "engine/vengine.h"
#include "import/AssetImport.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"

#include <algorithm>
#include <filesystem>

namespace {

TDataFile& Package() {
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    return *WorldState.Package;
}

} // namespace

const char* LibraryFolder(TLibrary library) {
    switch (library) {
    case TLibrary::Meshes:
        return "3ds";
    case TLibrary::Textures:
        return "textures";
    case TLibrary::Sounds:
        return "soundfx";
    }
    return "";
}

std::vector<std::string> ListLibrary(TLibrary library) {
    std::vector<std::string> entries;
    Package().ListEntries(LibraryFolder(library), entries);
    return entries;
}

const std::vector<std::string>& ImportExtensions(TLibrary library) {
    // What Assimp and libsndfile read that authors have; 3DS and MilkShape ASCII are stored
    // as they are.
    static const std::vector<std::string> meshes = {".obj", ".gltf", ".glb", ".fbx",
                                                    ".dae", ".ply",  ".3ds", ".txt"};
    static const std::vector<std::string> sounds = {".wav", ".ogg",  ".flac",
                                                    ".mp3", ".aiff", ".aif"};
    static const std::vector<std::string> any;
    switch (library) {
    case TLibrary::Meshes:
        return meshes;
    case TLibrary::Sounds:
        return sounds;
    case TLibrary::Textures:
        break;
    }
    return any;
}

bool ImportAllowed(TLibrary library, const std::string& path) {
    const std::string name = ImportEntryName(path);
    const std::vector<std::string>& extensions = ImportExtensions(library);
    return extensions.empty() ||
           std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& extension) { return EndsText(extension, name); });
}

std::string ImportEntryName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string ImportAsset(TLibrary library, const std::string& path) {
    const TImportKind kind = library == TLibrary::Meshes   ? TImportKind::Mesh
                             : library == TLibrary::Sounds ? TImportKind::Sound
                                                           : TImportKind::Texture;
    // Everything is read and converted before the package is touched: a file that cannot be
    // read leaves the entries of the same names in place.
    const std::vector<TImportedEntry> entries = ImportFile(kind, path);
    CheckImportNames(entries);
    // Through the editor's one door: each stored entry is a step of its own to undo.
    for (const TImportedEntry& e : entries) {
        // An import replaces the entry of its name on purpose, whatever it holds now.
        RememberEntry(e.Folder, e.Name, ReadPackageEntry(e.Folder, e.Name));
        WritePackageEntry(e.Folder, e.Name, std::string(e.Bytes.begin(), e.Bytes.end()));
    }
    return entries.front().Name;
}

bool DeleteAsset(TLibrary library, const std::string& name) {
    return DeletePackageEntry(LibraryFolder(library), name);
}

bool ReadAsset(TLibrary library, const std::string& name, std::vector<uint8_t>& bytes) {
    const char* folder = LibraryFolder(library);
    TDataFile& package = Package();
    if (!package.EntryExists(folder, name)) return false;
    TMemoryStream stream;
    if (package.ReadEntry(folder, name, stream) < 0) return false;
    bytes = std::move(stream.Data());
    return true;
}

TTexturePreview ReadTexturePreview(const std::string& name) {
    TTexturePreview preview;
    const bool bitmap = EndsText(".bmp", name);
    if (!bitmap && !EndsText(".tga", name)) return preview;
    std::vector<uint8_t> bytes;
    if (!ReadAsset(TLibrary::Textures, name, bytes)) return preview;
    preview.Shown = true;
    TImageDecode decoded = bitmap ? DecodeBMP(bytes) : DecodeTGA(bytes);
    preview.Ok = decoded.Ok;
    if (decoded.Ok)
        preview.Image = std::move(decoded.Image);
    else
        preview.Problem = decoded.Detail.empty() ? decoded.Message : decoded.Detail;
    return preview;
}

TMeshPreview ReadMeshPreview(const std::string& name) {
    TMeshPreview preview;
    std::vector<uint8_t> bytes;
    if (!ReadAsset(TLibrary::Meshes, name, bytes)) {
        preview.Problem = "The entry \"" + name + "\" is not in the package.";
        return preview;
    }
    auto model = std::make_unique<TAll3DSMesh>();
    // The reader goes by the extension whatever its letter case, as the player's does: the
    // preview shows what the game will show.
    model->Format = TAll3DSMesh::FormatOf(name);
    try {
        TMemoryStream stream(std::move(bytes));
        model->LoadModel(stream);
    } catch (const EVrwError& e) {
        preview.Problem = e.what();
        return preview;
    }
    model->Name = name;
    preview.Model = std::move(model);
    return preview;
}
