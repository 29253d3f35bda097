#pragma once
// The package's asset folders as the library pages and the pickers see them, without widgets:
// what a folder lists, which files an import takes, importing and deleting entries, and
// reading an entry for its preview.
#include "assets/TexturesDecode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAll3DSMesh;

// The three asset folders.
enum class TLibrary { Meshes, Textures, Sounds };
const char* LibraryFolder(TLibrary library);

// The folder's entry names, in the store's listing order.
std::vector<std::string> ListLibrary(TLibrary library);

// The file extensions an import of each library takes (lower case, with the dot). Textures
// take any file: Qt knows the images by their content.
const std::vector<std::string>& ImportExtensions(TLibrary library);
// Whether an import takes the file at path: its extension, letter case ignored, is one of the
// library's; any texture file is taken.
bool ImportAllowed(TLibrary library, const std::string& path);
// The file's name without the directory, case kept.
std::string ImportEntryName(const std::string& path);
// Reads and converts the file into what the game reads (import/AssetImport.h), then replaces
// the entries of the same names: a texture becomes NAME.tga, a sound NAME.wav, a mesh
// NAME.3ds with the textures it names. A file that cannot be read or converted is refused
// with EImportRefused naming it and saying why, and the package is left as it was. Returns
// the name of the library's entry.
std::string ImportAsset(TLibrary library, const std::string& path);
// Deletes the entry when the folder holds it; false when it did not.
bool DeleteAsset(TLibrary library, const std::string& name);
// The entry's bytes; false when the folder does not hold it.
bool ReadAsset(TLibrary library, const std::string& name, std::vector<uint8_t>& bytes);

// A texture entry decoded for its preview. Bitmaps and Targa images are shown; Shown is false
// for other names (the preview is left as it was). A damaged image is refused with Problem
// saying why.
struct TTexturePreview {
    bool Shown = false;
    bool Ok = false;
    TImage Image;
    std::string Problem;
};
TTexturePreview ReadTexturePreview(const std::string& name);

// A mesh entry loaded for its preview. Model is null when the entry is missing or its reader
// refused it, and Problem then says why.
struct TMeshPreview {
    std::unique_ptr<TAll3DSMesh> Model;
    std::string Problem;
};
TMeshPreview ReadMeshPreview(const std::string& name);
