#pragma once
// Mesh files as the mesh readers take them: the binary 3DS chunk format (materials with
// colours and a texture map, named triangle objects with vertices, texture coordinates, faces
// and face material groups) and the MilkShape 3D ASCII text (meshes with per-vertex bones,
// materials, and a skeleton with key frames).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TVec3 {
    float X = 0, Y = 0, Z = 0;
};

struct TVec2 {
    float U = 0, V = 0;
};

struct TRgb8 {
    uint8_t R = 0, G = 0, B = 0;
};

struct T3dsMaterial {
    std::string Name;
    TRgb8 Ambient, Diffuse, Specular;
    std::string MapFile; // an entry of the package's "textures" folder; empty: untextured
};

struct T3dsObject {
    std::string Name;
    std::vector<TVec3> Vertices;
    // One per vertex, (u, v) with v = 0 at the bottom of the picture; may be empty.
    std::vector<TVec2> TexCoords;
    // Corner indices, counter-clockwise seen from outside.
    std::vector<std::array<uint16_t, 3>> Faces;
    struct TGroup {
        std::string Material;
        std::vector<uint16_t> Faces;
    };
    std::vector<TGroup> Groups;
};

struct T3dsModel {
    std::vector<T3dsMaterial> Materials; // written before the objects, which name them
    std::vector<T3dsObject> Objects;
};

// Raises EInvalidOperation for a model the format cannot hold (more than 65535 vertices or
// faces in an object, indices out of range).
std::vector<uint8_t> Encode3ds(const T3dsModel& model);

struct TMsVertex {
    TVec3 Position;
    TVec2 Tex; // MilkShape's (u, v): v = 0 at the top of the picture
    int Bone = -1;
};

struct TMsTriangle {
    std::array<uint16_t, 3> Vertices;
    std::array<uint16_t, 3> Normals;
};

struct TMsMesh {
    std::string Name; // no blanks: the reader cuts the name at the first one
    int Material = -1;
    std::vector<TMsVertex> Vertices;
    std::vector<TVec3> Normals;
    std::vector<TMsTriangle> Triangles;
};

struct TMsMaterial {
    std::string Name;
    std::array<float, 4> Ambient{}, Diffuse{}, Specular{}, Emissive{};
    float Shininess = 0;
    float Transparency = 1;
    std::string ColorMap; // an entry of the package's "textures" folder; empty: none
};

struct TMsKey {
    int Time = 1; // frame number
    TVec3 Value;
};

struct TMsBone {
    std::string Name;
    std::string Parent; // empty for a root; parents come before their children
    TVec3 Position;     // relative to the parent
    TVec3 Rotation;     // Euler angles in radians
    std::vector<TMsKey> PositionKeys, RotationKeys;
};

struct TMsModel {
    int Frames = 1;
    int CurrentFrame = 1;
    std::vector<TMsMesh> Meshes;
    std::vector<TMsMaterial> Materials;
    std::vector<TMsBone> Bones;
};

std::string EncodeMilkShape(const TMsModel& model);
