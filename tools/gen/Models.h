#pragma once
// The meshes of the kit's games, built from boxes. Each is centred on its origin, because the
// player's collision box is centred on an item's position.
#include "tools/gen/MeshWriter.h"

#include <string>

// A wooden crate, 2 units on each side, with two iron bands: one object with two material
// groups, the wood textured with mapFile.
T3dsModel CrateModel(const std::string& mapFile);

// A hanging sign between two posts, 2.44 units wide and 4.4 tall. Three bones: the frame
// (still), the chains (swinging about the crossbar) and the board (swinging a little behind
// them), key-framed over Frames frames; the board shows mapFile on both faces.
TMsModel SignModel(const std::string& mapFile);

// The sign's key frames cover this many frames; the player advances one per drawing.
constexpr int SignFrames = 120;
