#pragma once
// Textures, meshes and sounds of the scene's items. InitTexturesAndObjects loads them once per
// scene, DrawScene uses them every frame, FreeGame releases them. Until the mesh code joins
// the runtime a mesh item has no model: it is not drawn and does not collide.
#include <cstdint>
#include <string>

class TElementReader;

// Loads the item's texture and returns the new texture object id (0: none).
int32_t LoadItemTexture(const TElementReader& item);
// Loads the item's mesh into the mesh cache unless a mesh of its name is there already.
void LoadItemMesh(const TElementReader& item);
// The cached mesh's bounding-box extents (maximum minus minimum per axis); false when the
// mesh is not cached.
bool MeshExtents(const std::string& meshName, float sizes[3]);
// Advances the cached mesh's animation by one frame and draws it.
void DrawItemMesh(const std::string& meshName);
// Loads the item's sound into the sound list unless a sound of its name is there already.
void LoadItemSound(const TElementReader& item);
// Starts or stops the item's sound as its sound/playing says.
void FollowItemSound(const TElementReader& item);
// Puts the listener at the camera.
void PlaceSoundListener();
void FreeSounds();
void FreeMeshes();
