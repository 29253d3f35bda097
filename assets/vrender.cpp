#include "assets/vrender.h"

#include "assets/Textures.h"
#include "assets/gl3ds.h"
#include "log/Logger.h"
#include "package/DataFile.h"

namespace {

// The extension with its dot, as the texture loader takes it ("wood.BMP" -> ".BMP").
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

void PreloadMaterials(TAll3DSMesh& model, TDataFile& package) {
    Log("start", "preloadtextures");
    const std::string meshName = model.Meshes.empty() ? std::string() : model.Meshes[0].Name;
    for (size_t slot = 1; slot <= model.MaterialCount && slot < model.Materials.size(); ++slot) {
        T3DSMaterial& m = model.Materials[slot];
        if (!m.HasTextureMap) continue;
        TMemoryStream content;
        uint32_t id = 0;
        // A missing entry is not handed to the image readers: the bitmap reader would stop
        // the game with a message box over what is only an untextured material.
        if (package.ReadEntry("textures", m.MapFile, content) >= 0) {
            content.SetPosition(0);
            LoadTexture(Extension(m.MapFile), content, id, m.MapFile);
        }
        m.TextureId = id;
        Log("LOADING MATERIALS for mesh" + meshName, " vrender");
        Log("material name: " + m.Name, " vrender");
        Log("material filename: " + m.MapFile, " vrender");
        Log("material texid: " + std::to_string(m.TextureId), " vrender");
        Log(std::string("material hastexturemap: ") + (m.HasTextureMap ? "true" : "false"),
            " vrender");
    }
    Log("end", "preloadtextures");
}
