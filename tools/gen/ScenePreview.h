#pragma once
// A software picture of a scene as the player will draw it, to check a game's layout and
// look before the player exists: the player's unit primitives with its transform order and
// texture coordinates, its meshes, its fixed-function lighting (including the normals it
// leaves unnormalised), and its draw order (opaque items, then transparent ones back to
// front by document order). Textures are sampled bilinearly with repeat.
#include "tools/gen/GameDocuments.h"
#include "tools/gen/ImageWriter.h"
#include "tools/gen/MeshWriter.h"

#include <map>
#include <string>

struct TSceneAssets {
    std::map<std::string, TRgbaImage> Textures;
    std::map<std::string, T3dsModel> Meshes3ds;
    std::map<std::string, TMsModel> MeshesMs;
};

struct TViewpoint {
    TXyz Eye;
    double Yaw = 0;   // degrees; 0 looks along -z, positive turns left
    double Pitch = 0; // degrees; positive looks up
};

TRgbaImage RenderScene(const TScene& scene, const TSceneAssets& assets, const TViewpoint& view,
                   int width = 640, int height = 480);
