#pragma once
// Textures, meshes and sounds of the scene's items. InitTexturesAndObjects loads them once per
// scene, DrawScene uses them every frame, FreeGame releases them. A mesh item whose model is
// missing or damaged has no model: it is not drawn and does not collide.
#include <cstdint>
#include <string>

class TAll3DSMesh;
class TElementReader;
struct TItemRecord;

// Loads the item's texture and returns the new texture object id (0: none).
int32_t LoadItemTexture(const TElementReader& item);
// Loads the item's mesh into the mesh cache unless a mesh of its name is there already. A
// missing or damaged model is logged once and cached as none.
void LoadItemMesh(const TElementReader& item);
// The cached model of that entry name (letter case ignored, as the package does); nullptr
// when it is not cached or did not load.
TAll3DSMesh* CachedMesh(const std::string& meshName);
// The cached mesh's bounding-box extents (maximum minus minimum per axis); false when the
// mesh is not cached.
bool MeshExtents(const std::string& meshName, float sizes[3]);
// Advances the cached mesh's animation by one frame (unless advance is false: an item whose
// animation was stopped) and draws it.
void DrawItemMesh(const std::string& meshName, bool advance = true);
// Loads the item's sound into the sound list unless a sound of its name is there already.
void LoadItemSound(const TElementReader& item);
// Starts or stops the item's sound as its sound/playing says.
void FollowItemSound(const TItemRecord& item, int index);
// Puts the listener at the camera.
void PlaceSoundListener();
void FreeSounds();
void FreeMeshes();
