/*
 * Imports a model as a 3DS entry plus its texture entries. Files ending .3ds or .txt go to
 * KeepModel, which stores the bytes as they are once the player's loader accepts them, and stores
 * each material's texture file unchanged. Any other file goes through Assimp: TAssimpConverter
 * rewrites the triangulated, pre-transformed scene as a T3dsModel, splits meshes to fit 3DS's
 * 16-bit counts, and converts textures through ImportImage. Both paths share TTextures, which
 * finds texture files beside the model, takes each source once, and refuses two textures that
 * would share an entry name.
 */
#include "import/MeshImport.h"

#include "assets/TexturesDecode.h"
#include "assets/gl3ds.h"
#include "common/Stream.h"
#include "import/ImageImport.h"
#include "package/DataFile.h"
#include "tools/gen/MeshWriter.h"
#include "xml/Strlib.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

// 3DS counts vertices and faces in 16 bits.
constexpr size_t MaxPartVertices = static_cast<size_t>(MaxMeshVertices);
// AddMesh checks this before each face is added, so a part holds at most 65,535 faces.
constexpr size_t MaxPartFaces = 0xFFFF;
// What a material without a diffuse colour gets: a light grey.
constexpr float DefaultDiffuse = 0.8f;

// Wraps LowerCase for the caseless file-name matching in FindBeside.
std::string Lower(std::string text) {
    return LowerCase(text);
}

// The file a model names: as named (relative to the model's folder, with either slash, each
// part's letter case ignored when no part of that exact name exists: 3DS files name their
// textures in capitals), or else the file of that name beside the model.
std::optional<fs::path> FindBeside(const fs::path& dir, std::string named) {
    // Backslashes become slashes so that fs::path splits a name such as "maps\WALL.TGA" into its
    // parts even where only '/' separates folders.
    std::replace(named.begin(), named.end(), '\\', '/');
    // Filesystem calls report errors here instead of throwing, so a missing or unreadable folder
    // simply ends the search.
    std::error_code error;
    auto caseless = [&](const fs::path& folder,
                        const std::string& part) -> std::optional<fs::path> {
        // An exact match wins without a scan, so a folder is only listed when that exact name is
        // absent.
        if (fs::exists(folder / part, error)) return folder / part;
        const std::string wanted = Lower(part);
        // The first entry whose lower-cased name matches is taken; when two names differ only in
        // case, which one is found depends on directory order.
        for (const fs::directory_entry& e : fs::directory_iterator(folder, error))
            if (Lower(e.path().filename().string()) == wanted) return e.path();
        return std::nullopt;
    };
    const fs::path relative(named);
    // An absolute name starts the walk at its root; a relative one starts at the model's folder.
    // For example, "Maps/Wall.TGA" beside /m/a.3ds resolves /m, then maps, then wall.tga, each
    // part matched without case.
    std::optional<fs::path> found = relative.is_absolute() ? relative.root_path() : dir;
    for (const fs::path& part : relative.relative_path()) {
        // Once a part is missing, the walk stops and found stays empty.
        if (!found) break;
        found = caseless(*found, part.string());
    }
    if (found && fs::is_regular_file(*found, error)) return found;
    // The fallback is the bare file name in the model's own folder, so a name carrying a foreign
    // folder, such as "C:\art\wall.tga", still finds wall.tga beside the model.
    found = caseless(dir, relative.filename().string());
    if (found && fs::is_regular_file(*found, error)) return found;
    return std::nullopt;
}

// The textures of one model: each file imported once, each under a name no other takes.
class TTextures {
public:
    // Model is the model's file name, used in every refusal; Dir is the folder where textures are
    // looked up.
    TTextures(std::string model, fs::path dir) : Model(std::move(model)), Dir(std::move(dir)) {}

    // Keep fills this in first-seen order, and the caller moves the entries out after conversion.
    std::vector<TImportedEntry> Entries;

    // Converts the texture named to a Targa entry; returns the entry name.
    std::string Convert(const std::string& named) {
        const fs::path file = Locate(named);
        // Named after the file found: the name in the model may carry a folder.
        return Keep(file.string(), ImportImage(file.filename().string(), ReadBytes(file, named)));
    }
    // A texture held inside the model file.
    std::string ConvertEmbedded(const std::string& key, const std::string& name,
                                std::span<const uint8_t> bytes) {
        // Embedded textures are keyed by "*" plus their key, which keeps them apart from file
        // paths in BySource.
        return Keep("*" + key, ImportImage(name, bytes));
    }
    // Stores the texture named as it is; the player must read it under that name.
    void Store(const std::string& named) {
        // The name is stored unchanged, so it must fit a package entry name and hold no folder
        // part.
        if (named.size() > static_cast<size_t>(EntryNameSize) ||
            named.find_first_of("/\\") != std::string::npos)
            RefuseImport(Model, "it names the texture \"" + named +
                                    "\", which cannot be a package entry's name");
        const fs::path file = Locate(named);
        std::vector<uint8_t> bytes = ReadBytes(file, named);
        // Only .bmp, .tga and .fnt (read as TGA) are decoded. Any other extension gets a
        // default-constructed result, and when its Detail is empty the refusal below adds the note
        // about BMP and TGA.
        const TImageDecode decoded = EndsText(".bmp", named) ? DecodeBMP(bytes)
                                     : EndsText(".tga", named) || EndsText(".fnt", named)
                                         ? DecodeTGA(bytes)
                                         : TImageDecode{};
        if (!decoded.Ok)
            RefuseImport(Model, "the player cannot read its texture \"" + named + "\"" +
                                    (decoded.Detail.empty() ? std::string(" (only BMP and TGA)")
                                                            : " (" + decoded.Detail + ")"));
        // The file's bytes are kept exactly as read, under the exact name the model uses, so the
        // player finds them by that name.
        Keep(file.string(), {"textures", named, std::move(bytes)});
    }

private:
    std::string Model;
    fs::path Dir;
    std::map<std::string, std::string> BySource; // source -> entry name
    std::map<std::string, std::string> ByName;   // folded entry name -> source

    // Refuses instead of returning an empty path, so callers always receive a file.
    fs::path Locate(const std::string& named) const {
        std::optional<fs::path> file = FindBeside(Dir, named);
        if (!file) RefuseImport(Model, "its texture \"" + named + "\" is not in " + Dir.string());
        return *file;
    }
    // A read failure becomes a refusal that names the texture as the model wrote it.
    std::vector<uint8_t> ReadBytes(const fs::path& file, const std::string& named) const {
        try {
            return ReadFileBytes(file.string());
        } catch (const EVrwError& e) {
            RefuseImport(Model, "its texture \"" + named + "\" cannot be read: " + e.what());
        }
    }
    // A source seen before returns its earlier entry name and the new entry is dropped, so a
    // texture shared by several materials is imported once. A new source whose folded name is
    // already taken is refused; for example, a/wall.png and b/wall.jpg would both become wall.tga.
    std::string Keep(const std::string& source, TImportedEntry entry) {
        auto known = BySource.find(source);
        if (known != BySource.end()) return known->second;
        auto [other, added] = ByName.emplace(FoldEntryName(entry.Name), source);
        if (!added)
            RefuseImport(Model,
                         "two of its textures would both be stored as \"" + entry.Name + "\"");
        BySource.emplace(source, entry.Name);
        Entries.push_back(std::move(entry));
        // Reads the name back from the vector, because entry has been moved from.
        return Entries.back().Name;
    }
};

// The player's reader must take what is stored.
void CheckWithPlayerReader(const std::string& fileName, const std::string& entryName,
                           const std::vector<uint8_t>& bytes) {
    // Loads the bytes the way the player does, with the format taken from the entry name, so that
    // a converted model the player cannot read is refused before anything is stored.
    TAll3DSMesh model;
    model.Format = TAll3DSMesh::FormatOf(entryName);
    try {
        TMemoryStream stream(bytes);
        model.LoadModel(stream);
    } catch (const EVrwError& e) {
        RefuseImport(fileName, std::string("the player would refuse it: ") + e.what());
    }
}

// 3DS and MilkShape ASCII: the player reads them as they are.
std::vector<TImportedEntry> KeepModel(const fs::path& path) {
    const std::string fileName = path.filename().string();
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path.string());
    } catch (const EVrwError& e) {
        RefuseImport(fileName, e.what());
    }
    // The size is checked before parsing, so an oversized file is refused without being loaded.
    if (bytes.size() > static_cast<size_t>(EntrySizeLimit("3ds")))
        RefuseImport(fileName, "it is larger than a package entry holds");
    TAll3DSMesh model;
    model.Format = TAll3DSMesh::FormatOf(fileName);
    try {
        TMemoryStream stream(bytes);
        model.LoadModel(stream);
    } catch (const EVrwError& e) {
        RefuseImport(fileName, e.what());
    }
    TTextures textures(fileName, path.parent_path());
    // Slot 0 is skipped; only materials from slot 1 on are scanned for texture maps.
    for (size_t slot = 1; slot < model.Materials.size(); ++slot) {
        const T3DSMaterial& m = model.Materials[slot];
        if (m.HasTextureMap && !m.MapFile.empty()) textures.Store(m.MapFile);
    }
    // The model entry comes first, under the file's own name, followed by its textures.
    std::vector<TImportedEntry> entries{{"3ds", fileName, std::move(bytes)}};
    for (TImportedEntry& e : textures.Entries) entries.push_back(std::move(e));
    return entries;
}

// For example, 0.8 × 256 = 204.8 rounds to 205, 1.0 gives 256 and is clamped to 255, and negative
// values clamp to 0.
uint8_t ColourByte(float value) {
    // The reader divides by 256.
    const float scaled = std::round(value * 256.0f);
    return static_cast<uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

TRgb8 Colour(const aiMaterial& material, const char* key, unsigned type, unsigned index,
             float fallback) {
    // c starts at the fallback so that a material lacking the key yields the fallback colour.
    aiColor3D c(fallback, fallback, fallback);
    material.Get(key, type, index, c);
    return {ColourByte(c.r), ColourByte(c.g), ColourByte(c.b)};
}

class TAssimpConverter {
public:
    // Textures is built from FileName, so FileName must stay declared before Textures, as it is.
    TAssimpConverter(const fs::path& path, const aiScene& scene)
        : FileName(path.filename().string()), Scene(scene), Textures(FileName, path.parent_path()) {
    }

    // Every mesh is added first. The whole model is then checked, encoded, size-checked and loaded
    // by the player's reader before any entry is returned.
    std::vector<TImportedEntry> Run() {
        for (unsigned m = 0; m < Scene.mNumMeshes; ++m) AddMesh(*Scene.mMeshes[m], m);
        if (Model.Objects.empty()) RefuseImport(FileName, "it holds no triangles");
        if (Model.Objects.size() > MaxModelParts)
            RefuseImport(FileName, "split into meshes of at most 65,535 vertices it has " +
                                       std::to_string(Model.Objects.size()) +
                                       " meshes; the player takes at most " +
                                       std::to_string(MaxModelParts));
        std::vector<uint8_t> bytes;
        try {
            bytes = Encode3ds(Model);
        } catch (const EVrwError& e) {
            RefuseImport(FileName, e.what());
        }
        if (bytes.size() > static_cast<size_t>(EntrySizeLimit("3ds")))
            RefuseImport(FileName, "as 3DS it is larger than a package entry holds");
        const std::string name = ConvertedName(FileName, ".3ds");
        CheckWithPlayerReader(FileName, name, bytes);
        std::vector<TImportedEntry> entries{{"3ds", name, std::move(bytes)}};
        for (TImportedEntry& e : Textures.Entries) entries.push_back(std::move(e));
        return entries;
    }

private:
    std::string FileName;
    const aiScene& Scene;
    TTextures Textures;
    T3dsModel Model;
    std::map<unsigned, std::string> MaterialNames; // scene index -> 3DS name

    // Results are memoised by scene index, so each material is added to Model once however many
    // meshes use it. An index past the scene's materials maps to an empty name, and meshes using
    // it get no group.
    std::string Material(unsigned index) {
        auto known = MaterialNames.find(index);
        if (known != MaterialNames.end()) return known->second;
        if (index >= Scene.mNumMaterials) return MaterialNames[index] = "";
        const aiMaterial& source = *Scene.mMaterials[index];
        T3dsMaterial m;
        m.Name = UniqueName(source.GetName().C_Str(), index);
        m.Diffuse = Colour(source, AI_MATKEY_COLOR_DIFFUSE, DefaultDiffuse);
        m.Ambient = Colour(source, AI_MATKEY_COLOR_AMBIENT, 0.0f);
        m.Specular = Colour(source, AI_MATKEY_COLOR_SPECULAR, 0.0f);
        m.MapFile = Texture(source);
        Model.Materials.push_back(m);
        return MaterialNames[index] = m.Name;
    }

    // Group names find their material by name, letter case ignored: each must be unique.
    std::string UniqueName(std::string name, unsigned index) const {
        name = name.substr(0, name.find('\0'));
        auto taken = [&](const std::string& n) {
            return std::any_of(Model.Materials.begin(), Model.Materials.end(),
                               [&](const T3dsMaterial& m) { return SameText(m.Name, n); });
        };
        // For example, if materials 2 and 3 (indices 2 and 3) are both named "Wood", the first
        // keeps Wood and the second becomes "material 4"; if that name is taken too, "+" is
        // appended until it is free.
        if (name.empty() || taken(name)) name = "material " + std::to_string(index + 1);
        while (taken(name)) name += "+";
        return name;
    }

    // Diffuse is tried first, then base colour, and only slot 0 of either is used. A material with
    // neither gets an empty map name.
    std::string Texture(const aiMaterial& material) {
        aiString named;
        if (material.GetTexture(aiTextureType_DIFFUSE, 0, &named) != AI_SUCCESS &&
            material.GetTexture(aiTextureType_BASE_COLOR, 0, &named) != AI_SUCCESS)
            return "";
        const std::string text = named.C_Str();
        if (text.empty()) return "";
        // A name that Assimp resolves to an embedded texture is converted from the model's own
        // bytes; any other name is looked up as a file beside the model.
        if (const aiTexture* embedded = Scene.GetEmbeddedTexture(named.C_Str())) {
            // A height of zero means pcData holds an encoded image file of mWidth bytes; a nonzero
            // height means raw texels, which ImportImage cannot take.
            if (embedded->mHeight != 0)
                RefuseImport(FileName, "it holds a texture as raw pixels, which is not imported");
            std::string name = embedded->mFilename.length > 0
                                   ? fs::path(embedded->mFilename.C_Str()).filename().string()
                                   : "";
            // Without a stored file name, a name is made from the model's stem and the key: "*0"
            // in car.glb with format hint "png" gives "car-0.png".
            if (name.empty())
                name = fs::path(FileName).stem().string() + "-" +
                       (text[0] == '*' ? text.substr(1) : text) + "." + embedded->achFormatHint;
            return Textures.ConvertEmbedded(
                text, name, {reinterpret_cast<const uint8_t*>(embedded->pcData), embedded->mWidth});
        }
        return Textures.Convert(text);
    }

    // One object per mesh, split into parts where the mesh exceeds what 3DS counts.
    void AddMesh(const aiMesh& mesh, unsigned index) {
        // Meshes without triangles contribute nothing and create no material.
        if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh.mNumFaces == 0) return;
        const std::string material = Material(mesh.mMaterialIndex);
        const std::string base = mesh.mName.length > 0 ? std::string(mesh.mName.C_Str())
                                                       : "mesh " + std::to_string(index + 1);
        // remap maps a mesh vertex to its index in the current part, or -1 when the vertex is not
        // yet in it. used lists the vertices to reset when the part closes.
        std::vector<int32_t> remap(mesh.mNumVertices, -1);
        std::vector<unsigned> used;
        T3dsObject part;
        int parts = 0;
        // Closes the current part. The first part is named base, later ones "base 2", "base 3" and
        // so on. All its faces go into one group of the mesh's material, and remap is reset so the
        // next part starts empty.
        auto flush = [&] {
            if (part.Faces.empty()) return;
            part.Name = ++parts == 1 ? base : base + " " + std::to_string(parts);
            if (!material.empty()) {
                T3dsObject::TGroup group{material, {}};
                for (size_t f = 0; f < part.Faces.size(); ++f)
                    group.Faces.push_back(static_cast<uint16_t>(f));
                part.Groups.push_back(std::move(group));
            }
            Model.Objects.push_back(std::move(part));
            part = T3dsObject();
            for (unsigned v : used) remap[v] = -1;
            used.clear();
        };
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            // Counts the corners not yet in the part, so the split happens before a face would
            // push the vertex count past the limit.
            size_t fresh = 0;
            for (unsigned k = 0; k < 3; ++k) {
                // The index is checked before any remap lookup, which would otherwise read past
                // the table.
                if (face.mIndices[k] >= mesh.mNumVertices)
                    RefuseImport(FileName,
                                 "a face of mesh \"" + base + "\" names a vertex it lacks");
                fresh += remap[face.mIndices[k]] < 0;
            }
            // A part one vertex below the limit that meets a face with two new corners is flushed
            // first. Vertices shared across the split are copied afresh into the new part.
            if (part.Vertices.size() + fresh > MaxPartVertices || part.Faces.size() == MaxPartFaces)
                flush();
            std::array<uint16_t, 3> corners{};
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned v = face.mIndices[k];
                if (remap[v] < 0) {
                    remap[v] = static_cast<int32_t>(part.Vertices.size());
                    used.push_back(v);
                    const aiVector3D& p = mesh.mVertices[v];
                    part.Vertices.push_back({p.x, p.y, p.z});
                    // Texture coordinates come from channel 0 only and, when present, stay in step
                    // with Vertices.
                    if (mesh.mTextureCoords[0]) {
                        const aiVector3D& t = mesh.mTextureCoords[0][v];
                        part.TexCoords.push_back({t.x, t.y});
                    }
                }
                corners[k] = static_cast<uint16_t>(remap[v]);
            }
            part.Faces.push_back(corners);
        }
        // Flushes the last part; flush does nothing for an empty part.
        flush();
    }
};

std::vector<TImportedEntry> ConvertModel(const fs::path& path) {
    const std::string fileName = path.filename().string();
    Assimp::Importer importer;
    // Points and lines cannot be drawn as a 3DS model: they are dropped.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Node placements are applied to the vertices: a 3DS model as the game reads it has one
    // space for all its parts.
    const aiScene* scene = importer.ReadFile(
        path.string(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                           aiProcess_SortByPType | aiProcess_PreTransformVertices |
                           aiProcess_ValidateDataStructure);
    // A null scene, a scene without a root, or one Assimp marks incomplete is refused, with
    // Assimp's error text added when there is any.
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        const std::string why = importer.GetErrorString();
        RefuseImport(fileName, "it is no model this editor reads" +
                                   (why.empty() ? std::string() : " (" + why + ")"));
    }
    // The converter holds a reference to scene, which importer owns, so conversion must finish
    // while importer is alive.
    return TAssimpConverter(path, *scene).Run();
}

} // namespace

std::vector<TImportedEntry> ImportMesh(const std::string& path) {
    const fs::path file(path);
    const std::string name = file.filename().string();
    // The path is chosen by extension alone: .3ds and .txt (MilkShape ASCII) are kept as they are,
    // and anything else goes through Assimp.
    if (EndsText(".3ds", name) || EndsText(".txt", name)) return KeepModel(file);
    std::error_code error;
    // Checked first so that a missing file gets a plain refusal instead of Assimp's error.
    if (!fs::is_regular_file(file, error))
        RefuseImport(name, "the file cannot be read (" +
                               (error ? error.message() : std::string("no such file")) + ")");
    return ConvertModel(file);
}
