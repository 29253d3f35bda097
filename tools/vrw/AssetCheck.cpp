#include "tools/vrw/AssetCheck.h"

#include "assets/TexturesDecode.h"
#include "assets/gl3ds.h"
#include "common/Errors.h"
#include "common/Stream.h"
#include "package/DataFile.h"
#include "sound/soundWav.h"
#include "xml/Strlib.h"

#include <set>

namespace {

class TAssetChecker {
public:
    explicit TAssetChecker(TDataFile& package) : Package(package) {}

    std::vector<TFinding> Run() {
        std::set<std::string> textures;
        for (const TEntryInfo& e : Package.Entries())
            if (SameEntryName(e.Folder, "textures")) textures.insert(FoldEntryName(e.Name));
        std::set<std::string> seen;
        for (const TEntryInfo& e : Package.Entries()) {
            // An entry hidden by an earlier one of the same name is never read.
            if (!seen.insert(FoldEntryName(e.Folder) + "/" + FoldEntryName(e.Name)).second)
                continue;
            std::vector<uint8_t> bytes;
            if (!Read(e, bytes)) continue;
            if (SameEntryName(e.Folder, "textures"))
                Texture(e, bytes);
            else if (SameEntryName(e.Folder, "gui") && !EndsText(".fnt", e.Name))
                InterfaceImage(e, bytes);
            else if (SameEntryName(e.Folder, "3ds"))
                Mesh(e, bytes, textures);
            else if (SameEntryName(e.Folder, "soundfx"))
                Sound(e, bytes);
        }
        return std::move(Findings);
    }

private:
    TDataFile& Package;
    std::vector<TFinding> Findings;

    void Error(const TEntryInfo& e, const std::string& problem) {
        Findings.push_back({TSeverity::Error, e.Folder + "/" + e.Name, "", "", problem});
    }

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
        if (EndsText(".bmp", name)) return DecodeBMP(bytes);
        if (EndsText(".tga", name) || EndsText(".fnt", name)) return DecodeTGA(bytes);
        TImageDecode none;
        none.Detail = "the player reads only BMP and TGA images (\".bmp\", \".tga\"); import the "
                      "picture through the editor, which converts it";
        return none;
    }

    void Texture(const TEntryInfo& e, const std::vector<uint8_t>& bytes) {
        const TImageDecode d = Decode(e.Name, bytes);
        if (!d.Ok)
            Error(e, "the player cannot show this texture, items naming it are drawn untextured: " +
                         (d.Detail.empty() ? d.Message : d.Detail));
    }

    void InterfaceImage(const TEntryInfo& e, const std::vector<uint8_t>& bytes) {
        if (!EndsText(".bmp", e.Name) && !EndsText(".tga", e.Name)) return;
        const TImageDecode d = Decode(e.Name, bytes);
        if (!d.Ok)
            Error(e, "the player cannot show this interface image: " +
                         (d.Detail.empty() ? d.Message : d.Detail));
    }

    void Mesh(const TEntryInfo& e, const std::vector<uint8_t>& bytes,
              const std::set<std::string>& textures) {
        TAll3DSMesh model;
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
        for (size_t slot = 1; slot < model.Materials.size(); ++slot) {
            const T3DSMaterial& m = model.Materials[slot];
            if (m.HasTextureMap && !textures.count(FoldEntryName(m.MapFile)))
                Error(e, "material \"" + m.Name + "\" names the texture \"" + m.MapFile +
                             "\": no entry \"textures/" + m.MapFile + "\"");
        }
    }

    void Sound(const TEntryInfo& e, const std::vector<uint8_t>& bytes) {
        try {
            LoadWavBytes(bytes);
        } catch (const EVrwError& error) {
            Error(e, std::string("the player cannot play this sound, items naming it are "
                                 "silent: ") +
                         error.what());
        }
    }
};

} // namespace

std::vector<TFinding> CheckAssetEntries(TDataFile& package) {
    return TAssetChecker(package).Run();
}
