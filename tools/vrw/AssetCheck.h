#pragma once
// The package's images, meshes and sounds decoded as the player decodes them, with its
// readers and limits: every entry the player would refuse is an error, so that what a game
// would show blank or play silent is found before anyone plays it.
#include "tools/vrw/GameCheck.h"

#include "assets/TexturesDecode.h"

#include <cstdint>
#include <vector>

class TDataFile;

// One finding per texture, interface image, mesh or sound entry the player cannot use, in
// package order, then one per texture a scene loads beyond sceneBudget bytes of decoded
// pixels (the player's budget; tests give a smaller one). Entries that cannot be read at all
// are left to the record check.
std::vector<TFinding> CheckAssetEntries(TDataFile& package,
                                        uint64_t sceneBudget = SceneTextureBudget);
