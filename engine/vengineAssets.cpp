#include "engine/vengineAssets.h"

#include "engine/vengineDocs.h"

// The texture object id 0 means "untextured" everywhere, so an item whose texture is not
// loaded is drawn with its colour alone.
int32_t LoadItemTexture(const TElementReader&) {
    return 0;
}

void LoadItemMesh(const TElementReader&) {}

bool MeshExtents(const std::string&, float sizes[3]) {
    sizes[0] = sizes[1] = sizes[2] = 0.0f;
    return false;
}

void DrawItemMesh(const std::string&) {}

void LoadItemSound(const TElementReader&) {}

void FollowItemSound(const TElementReader&) {}

void PlaceSoundListener() {}

void FreeSounds() {}

void FreeMeshes() {}
