#pragma once
// Meshes from the models authors have. OBJ (with its MTL), glTF 2.0, FBX, COLLADA, PLY and
// the other formats Assimp reads become a 3DS model with their materials; each part over the
// 3DS limit of 65,535 vertices or faces is split. 3DS and MilkShape ASCII files, which the
// player reads, are kept as they are once its reader has accepted them. The textures the
// materials name are read from beside the model and imported too.
#include "import/AssetImport.h"

#include <string>
#include <vector>

// The entry "3ds/NAME.3ds" (or the 3DS or MilkShape file under its own name) first, then one
// "textures" entry per texture. Models the player's reader would refuse are refused, as are
// models whose textures are missing or unreadable.
std::vector<TImportedEntry> ImportMesh(const std::string& path);
