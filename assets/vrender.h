#pragma once
// Unit vrender: the textures of a loaded model's materials, read from the package's
// "textures" folder. Needs a current rendering context.
class TAll3DSMesh;
class TDataFile;

// Loads the texture of every material with a texture map into its TextureId, logging each
// material. Called once, right after LoadModel and after the model's Name is set. A map
// that names no entry of the package, or an image that does not load, leaves TextureId 0.
void PreloadMaterials(TAll3DSMesh& model, TDataFile& package);
