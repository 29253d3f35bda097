/*
 * Shared checks for the mesh fuzz targets. LoadAndCheck loads the bytes into a fresh model and, on
 * EDamagedData, checks the refusal. Otherwise it checks the model-wide counts, the box and the
 * bone order, then each mesh through CheckMesh. Last it advances the animation three times,
 * placing every drawn mesh's vertices each time.
 */
#pragma once
// What the mesh fuzz targets hold a model to: refused models are empty; a loaded model keeps
// every index inside what it indexes and every number finite, and survives animation and the
// vertex placement drawing uses.
#include "assets/gl3ds.h"
#include "common/Errors.h"
#include "common/Stream.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace meshfuzz {

inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

inline bool Finite(const TVector3f& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

inline void CheckMesh(const TAll3DSMesh& model, const T3DSMesh& mesh) {
    const size_t vertices = mesh.Vertices.size();
    Check(mesh.VertexCount == static_cast<int32_t>(vertices), "vertex count");
    Check(mesh.IndexCount == static_cast<int32_t>(mesh.Indices.size()), "index count");
    Check(mesh.Indices.size() % 3 == 0, "indices not in triples");
    Check(mesh.NormalIndices.size() == mesh.Indices.size(), "normal indices");
    Check(mesh.TexCoords.size() == vertices, "texture coordinates");
    Check(mesh.VertexBones.empty() || mesh.VertexBones.size() == vertices, "vertex bones");
    Check(mesh.FaceMaterials.size() == static_cast<size_t>(mesh.TriangleCount()), "face materials");
    Check(!mesh.MaterialNames.empty(), "material names");
    for (const uint16_t i : mesh.Indices) Check(i < vertices, "index past the vertices");
    for (const uint16_t i : mesh.NormalIndices) Check(i < mesh.Normals.size(), "normal index");
    // The upper bound is inclusive, because Materials holds MaterialCount + 1 slots.
    for (const int16_t m : mesh.FaceMaterials)
        Check(m >= 0 && static_cast<uint32_t>(m) <= model.MaterialCount, "face material");
    // -1 stands for a vertex tied to no bone.
    for (const int32_t b : mesh.VertexBones)
        Check(b >= -1 && b < static_cast<int32_t>(model.Bones.size()), "vertex bone");
    for (const TVector3f& v : mesh.Vertices) Check(Finite(v), "vertex not finite");
}

// Loads data in format and checks the result.
inline void LoadAndCheck(const uint8_t* data, size_t size, int32_t format) {
    TAll3DSMesh model;
    model.Format = format;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        model.LoadModel(stream);
    } catch (const EDamagedData& e) {
        Check(*e.what() != '\0', "a refusal without a reason");
        // A refused model must still keep its single material slot.
        Check(model.Meshes.empty() && model.Bones.empty() && model.Materials.size() == 1,
              "a refused model is not empty");
        return;
    }
    Check(model.Materials.size() == model.MaterialCount + 1, "material slots");
    Check(model.Bones.size() == model.BoneCount, "bone count");
    // Meshes may hold more entries than MeshCount counts.
    Check(model.MeshCount <= model.Meshes.size(), "mesh count");
    Check(Finite(model.BoxMin) && Finite(model.BoxMax), "box not finite");
    for (int k = 0; k < 3; ++k)
        Check(model.BoxMin[k] <= 0 && model.BoxMax[k] >= 0, "box without the origin");
    // Each bone's parent must come earlier in the list, so a negative parent always passes.
    for (size_t b = 0; b < model.Bones.size(); ++b)
        Check(model.Bones[b].Parent < static_cast<int32_t>(b), "a parent after its child");
    for (const T3DSMesh& mesh : model.Meshes) CheckMesh(model, mesh);
    std::vector<TVector3f> placed;
    for (int step = 0; step < 3; ++step) {
        model.AdvanceAnimation();
        for (size_t m = 0; m < model.DrawnMeshes(); ++m) {
            // placed is refilled on each call and reused across meshes and steps.
            model.PlaceVertices(model.Meshes[m], placed);
            for (const TVector3f& v : placed) Check(Finite(v), "placed vertex not finite");
        }
    }
}

} // namespace meshfuzz
