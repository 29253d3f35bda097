#pragma once
// The scene every benchmark world starts from: scene 1 in world 1, lit by one light far up.
#include "tools/gen/GameDocuments.h"

#include <string>

inline TScene LitBenchScene(const std::string& name) {
    TScene scene;
    scene.Id = 1;
    scene.Name = name;
    scene.World = 1;
    TWorldItem light;
    light.Id = 1;
    light.Name = "light1";
    light.Type = ItemType::Light;
    light.Position = {100, 100, 100};
    scene.Items.push_back(light);
    return scene;
}
