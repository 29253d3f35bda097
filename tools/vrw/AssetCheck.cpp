/*
 * Decodes a package's textures, interface images, models and sounds with the player's own readers,
 * and reports as an error each one the player would refuse. It then charges each scene's textures
 * against a budget of texture memory. Run passes over the entries twice. The first pass only
 * collects texture names, so a model can be checked against textures listed after it. The second
 * pass reads the first entry of each name and sends it to a handler by folder. Texture and Mesh
 * fill TextureBytes and MeshTextures, which SceneBudget reads, so worlds are only queued during
 * that pass and are checked once every asset has been decoded.
 */
#include "tools/vrw/AssetCheck.h"

#include "assets/TexturesDecode.h"
#include "assets/gl3ds.h"
#include "common/Errors.h"
#include "common/Stream.h"
#include "package/DataFile.h"
#include "sound/soundWav.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <map>
#include <memory>

#include <set>

namespace {

class TAssetChecker {
public:
    // sceneBudget is counted in bytes of decoded pixels, the unit TextureBytes records.
    TAssetChecker(TDataFile& package, uint64_t sceneBudget)
        : Package(package), Budget(sceneBudget) {}

    std::vector<TFinding> Run() {
        std::set<std::string> textures;
        std::vector<std::string> worlds;
        // Includes hidden duplicates: a name only has to exist for a material's texture to count
        // as present.
        for (const TEntryInfo& e : Package.Entries())
            if (SameEntryName(e.Folder, "textures")) textures.insert(FoldEntryName(e.Name));
        std::set<std::string> seen;
        for (const TEntryInfo& e : Package.Entries()) {
            // An entry hidden by an earlier one of the same name is never read.
            if (!seen.insert(FoldEntryName(e.Folder) + "/" + FoldEntryName(e.Name)).second)
                continue;
            std::vector<uint8_t> bytes;
            // Unreadable entries are skipped without a finding.
            if (!Read(e, bytes)) continue;
            if (SameEntryName(e.Folder, "textures"))
                Texture(e, bytes);
            else if (SameEntryName(e.Folder, "gui") && !EndsText(".fnt", e.Name))
                InterfaceImage(e, bytes);
            else if (SameEntryName(e.Folder, "3ds"))
                Mesh(e, bytes, textures);
            else if (SameEntryName(e.Folder, "soundfx"))
                Sound(e, bytes);
            else if (SameEntryName(e.Folder, "worlds"))
                worlds.push_back(e.Folder + "/" + e.Name);
        }
        // Runs only after every texture and model is decoded, because take and the mesh lookup
        // depend on both maps.
        for (const std::string& world : worlds) SceneBudget(world);
        return std::move(Findings);
    }

private:
    TDataFile& Package;
    uint64_t Budget;
    // Per-entry findings come first, in package order, then each scene's findings in world order.
    std::vector<TFinding> Findings;
    // Decoded bytes of each texture the player can show, by folded name.
    std::map<std::string, uint64_t> TextureBytes;
    // The textures each model that loads names, by folded name; in material order.
    std::map<std::string, std::vector<std::string>> MeshTextures;

    void Error(const TEntryInfo& e, const std::string& problem) {
        Findings.push_back({TSeverity::Error, e.Folder + "/" + e.Name, "", "", problem});
    }

    // Returns false when ReadEntry reports a negative result or throws EVrwError. Either way no
    // finding is added here.
    bool Read(const TEntryInfo& e, std::vector<uint8_t>& bytes) {
        try {
            TMemoryStream content;
            if (Package.ReadEntry(e.Folder, e.Name, content) < 0) return false;
            bytes = std::move(content.Data());
            return true;
        } catch (const EVrwError&) {
            return false;
        }
    }

    // The readers the player picks by the name's extension.
    static TImageDecode Decode(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The choice follows the extension alone: a ".fnt" entry is decoded as TGA, and any other
        // extension fails with a Detail that explains the fix.
        if (EndsText(".bmp", name)) return DecodeBMP(bytes);
        if (EndsText(".tga", name) || EndsText(".fnt", name)) return DecodeTGA(bytes);
        TImageDecode none;
        none.Detail = "the player reads only BMP and TGA images (\".bmp\", \".tga\"); import the "
                      "picture through the editor, which converts it";
        return none;
    }

    void Texture(const TEntryInfo& e, const std::vector<uint8_t>& bytes) {
        const TImageDecode d = Decode(e.Name, bytes);
        // Only textures that decode enter TextureBytes, so a broken texture never uses up scene
        // memory.
        if (d.Ok) TextureBytes[FoldEntryName(e.Name)] = d.Image.Pixels.size();
        if (!d.Ok)
            Error(e, "the player cannot show this texture, items naming it are drawn untextured: " +
                         (d.Detail.empty() ? d.Message : d.Detail));
    }

    void InterfaceImage(const TEntryInfo& e, const std::vector<uint8_t>& bytes) {
        // gui files with other extensions pass unchecked.
        if (!EndsText(".bmp", e.Name) && !EndsText(".tga", e.Name)) return;
        const TImageDecode d = Decode(e.Name, bytes);
        if (!d.Ok)
            Error(e, "the player cannot show this interface image: " +
                         (d.Detail.empty() ? d.Message : d.Detail));
    }

    void Mesh(const TEntryInfo& e, const std::vector<uint8_t>& bytes,
              const std::set<std::string>& textures) {
        TAll3DSMesh model;
        // The loader's format comes from the entry name, matching how the player chooses it.
        model.Format = TAll3DSMesh::FormatOf(e.Name);
        try {
            TMemoryStream stream(bytes);
            model.LoadModel(stream);
        } catch (const EVrwError& error) {
            Error(e, std::string("the player cannot load this model, items showing it are left "
                                 "out: ") +
                         error.what());
            return;
        }
        // The list is created only after loading succeeds, so a model that fails never appears in
        // MeshTextures and SceneBudget skips items that show it.
        std::vector<std::string>& maps = MeshTextures[FoldEntryName(e.Name)];
        // Starts at slot 1, so the first material is neither collected nor checked.
        for (size_t slot = 1; slot < model.Materials.size(); ++slot) {
            const T3DSMaterial& m = model.Materials[slot];
            // Names are kept as written and in material order, duplicates included, so two
            // materials naming one texture charge it twice.
            if (m.HasTextureMap) maps.push_back(m.MapFile);
            // A missing texture stays in maps; SceneBudget finds no size for it and charges
            // nothing.
            if (m.HasTextureMap && !textures.count(FoldEntryName(m.MapFile)))
                Error(e, "material \"" + m.Name + "\" names the texture \"" + m.MapFile +
                             "\": no entry \"textures/" + m.MapFile + "\"");
        }
    }

    void Sound(const TEntryInfo& e, const std::vector<uint8_t>& bytes) {
        try {
            // The decoded sound is thrown away; only whether it throws matters.
            LoadWavBytes(bytes);
        } catch (const EVrwError& error) {
            Error(e, std::string("the player cannot play this sound, items naming it are "
                                 "silent: ") +
                         error.what());
        }
    }
    // The scene's textures in the order the player loads them (items in document order, each
    // image once; each model once, each of its materials' textures), taken from the scene's
    // texture memory as the player takes them: those beyond it are drawn untextured.
    void SceneBudget(const std::string& entry) {
        // Run builds the entry as folder + "/" + name, so the first slash separates them.
        const size_t slash = entry.find('/');
        std::unique_ptr<TXMLNode> tree;
        try {
            TMemoryStream content;
            Package.ReadEntry(entry.substr(0, slash), entry.substr(slash + 1), content);
            tree = TXMLStringReader(content.AsString()).Parse();
        } catch (const EVrwError&) {
            return; // reported by the record check
        }
        const TXMLNode* world = tree->FindChild("world");
        if (!world) return;
        // Each scene starts with the whole budget; nothing carries over between scenes.
        uint64_t left = Budget;
        std::set<std::string> images, meshes;
        // An image with no recorded size costs nothing. A texture that does not fit is reported
        // and takes nothing, so later smaller ones may still fit. For example, with a budget of
        // 100 and textures of 60, 50 and 30: 60 leaves 40, 50 is reported with 40 left, and 30
        // leaves 10.
        auto take = [&](const std::string& path, const TXMLNode& named, const std::string& image) {
            auto size = TextureBytes.find(FoldEntryName(image));
            if (size == TextureBytes.end()) return;
            if (size->second <= left) {
                left -= size->second;
                return;
            }
            Findings.push_back({TSeverity::Error, entry, path, named.Value,
                                "the texture \"" + image + "\" needs " +
                                    std::to_string(size->second) + " bytes of texture memory and " +
                                    std::to_string(left) + " of the scene's " +
                                    std::to_string(Budget) + " are left: it is drawn untextured"});
        };
        for (int i = 0; i < world->ChildCount(); ++i) {
            const TXMLNode& item = *world->ChildAt(i);
            const std::string path = "world/" + item.Name + "[" + std::to_string(i + 1) + "]";
            // A model is charged once per scene, so further items showing the same model add
            // nothing.
            if (item.ChildValue("type") == "Mesh3ds") {
                const TXMLNode* mesh = item.FindChild("meshname");
                if (!mesh || !meshes.insert(FoldEntryName(mesh->Value)).second) continue;
                auto maps = MeshTextures.find(FoldEntryName(mesh->Value));
                if (maps == MeshTextures.end()) continue;
                for (const std::string& image : maps->second)
                    take(path + "/meshname", *mesh, image);
            } else if (const TXMLNode* bitmap = item.FindPath("texture/bitmap")) {
                // Repeats are detected by the lowercased name, while the size is looked up by the
                // folded name.
                if (images.insert(LowerCase(bitmap->Value)).second)
                    take(path + "/texture/bitmap", *bitmap, bitmap->Value);
            }
        }
    }
};

} // namespace

// Builds a fresh checker for each call, since Run hands over its findings.
std::vector<TFinding> CheckAssetEntries(TDataFile& package, uint64_t sceneBudget) {
    return TAssetChecker(package, sceneBudget).Run();
}
