#pragma once
// Unit gl3ds: a mesh model read from one package entry, in the binary 3DS chunk format or the
// MilkShape 3D ASCII text format, with its materials and, for MilkShape models, a skeleton of
// key-framed bones. Reading and animating need no graphics stack (gl3ds.cpp, gl3ds3DS.cpp,
// gl3dsMilkShape.cpp); drawing (gl3dsDraw.cpp) needs a current rendering context.
//
// A mesh file is hostile input. The readers never read or write outside an array, never
// allocate for a count the data cannot hold, and refuse a damaged model with EDamagedData
// whose message says where (a byte offset for 3DS, a line number for MilkShape text).
#include "common/Stream.h"
#include "engine/glmath.h"
#include "engine/matrix.h"

#include <cstdint>
#include <string>
#include <vector>

// The two formats a model entry can hold, by its name's extension.
constexpr int32_t Format3DS = 1;
constexpr int32_t FormatMilkShape = 2;

// Hard limits no model of a game comes near; a file that claims more is refused, so that
// no file can make a reader allocate far beyond its own size.
constexpr uint32_t MaxModelParts = 10000;  // meshes, materials and bones, each
constexpr int32_t MaxMeshVertices = 65535; // indices are 16-bit
// Every number a model keeps (coordinates, texture coordinates, colours, angles, key times)
// must be finite and no larger than this, so that no sum or product made from them while
// loading, animating or drawing can overflow.
constexpr float MaxModelNumber = 1.0e6f;

struct TTexCoord {
    float U = 0.0f;
    float V = 0.0f;
    bool operator==(const TTexCoord&) const = default;
};

class T3DSMaterial {
public:
    std::string Name;
    std::string MapFile; // an entry of the package's "textures" folder
    bool HasTextureMap = false;
    // Which colour the next colour value goes to; the ambient flag also decides at drawing
    // time whether Ambient is used at all (otherwise Diffuse stands in for it).
    bool AmbientFlag = false;
    bool DiffuseFlag = false;
    bool SpecularFlag = false;
    TVector3f Ambient{};
    TVector3f Diffuse{};
    TVector3f Specular{};
    uint32_t TextureId = 0; // set by PreloadMaterials; 0 = none

    // Sets the front-face material and the texture (drawing).
    void ApplyMaterial() const;
};

class T3DSMesh {
public:
    std::string Name;
    // Material group names in file order; the first slot is empty when the mesh has none.
    std::vector<std::string> MaterialNames{std::string()};
    int32_t VertexCount = 0;
    int32_t IndexCount = 0; // three per triangle
    TVector3f Pivot{};
    std::vector<TVector3f> Vertices;
    std::vector<int32_t> VertexBones; // per vertex, -1 for none
    std::vector<TVector3f> Normals;
    std::vector<TTexCoord> TexCoords;    // per vertex
    std::vector<int16_t> FaceMaterials;  // per triangle: material slot, 0 = none
    std::vector<uint16_t> Indices;       // vertex index triples
    std::vector<uint16_t> NormalIndices; // normal index triples

    int32_t TriangleCount() const { return IndexCount / 3; }
    // A mesh whose first group name is empty changes no material state when drawn.
    bool HasMaterials() const { return !MaterialNames.empty() && !MaterialNames[0].empty(); }
};

struct TKey {
    int32_t Time = 0; // frame number
    TVector3f Value{};
};

class T3DSBone {
public:
    std::string Name;
    std::string ParentName; // empty for a root bone
    int32_t Parent = -1;    // index into the model's bones, found by SetupBones; -1 for none
    TVector3f RestPosition{};
    TVector3f RestRotation{}; // Euler angles x, y, z in radians
    std::vector<TKey> PositionKeys;
    std::vector<TKey> RotationKeys; // angles in radians
    // The bone's current placement in model space.
    clsMatrix Absolute;
};

class TAll3DSMesh {
public:
    std::string Name; // the package entry the model was read from
    int32_t Format = Format3DS;
    std::vector<T3DSMesh> Meshes;
    std::vector<T3DSMaterial> Materials{T3DSMaterial()}; // slot 0 stays empty
    std::vector<T3DSBone> Bones;
    TVector3f BoxMin{};
    TVector3f BoxMax{};
    uint32_t Version = 0;
    uint32_t MeshCount = 0;
    uint32_t MaterialCount = 0;
    uint32_t BoneCount = 0;
    int32_t FrameCount = 0;
    int32_t CurrentFrame = 0;

    // FormatMilkShape for an entry name ending in ".txt" (any letter case), otherwise the 3DS
    // format.
    static int32_t FormatOf(const std::string& entryName);

    // Reads the model from the stream's position to its end in the model's Format (any other
    // format loads nothing). Raises EDamagedData for a damaged model, which is then left
    // empty.
    void LoadModel(TStream& stream);
    // Empties the model (Name and Format stay).
    void Clear();
    // Finds each bone's parent by name and places the skeleton in its rest pose. Raises
    // EDamagedData when a bone's parent does not come before it.
    void SetupBones();
    // One animation step: the next frame (after the last, frame 1) and every bone's
    // placement at it.
    void AdvanceAnimation();
    // Where drawing puts vertex index of mesh: moved by its bone's current placement.
    TVector3f PlacedVertex(const T3DSMesh& mesh, size_t index) const;
    // Every vertex of mesh as PlacedVertex gives it.
    void PlaceVertices(const T3DSMesh& mesh, std::vector<TVector3f>& placed) const;
    // The meshes drawing walks: the first MeshCount of them.
    size_t DrawnMeshes() const;

    // Drawing, with the current transform (the caller has placed the model).
    void DrawModel() const;
    void DrawMesh(const T3DSMesh& mesh) const;
};

// How DrawMesh sends the triangles: one immediate-mode primitive each, or one vertex-array
// draw per run of triangles that share a material. Both give the same pixels; the second is
// faster and the default. The first stays for comparison.
enum class TMeshDrawPath { PerTriangle, MaterialRuns };
void SetMeshDrawPath(TMeshDrawPath path);
TMeshDrawPath MeshDrawPath();
