#pragma once
// The chunks of the 3DS format that the kit reads (gl3ds) or writes (the content
// generator). Every chunk starts with a 6-byte header: uint16 id, uint32 length counting the
// header, little-endian.
#include <cstddef>
#include <cstdint>

constexpr size_t ChunkHeaderSize = 6;

enum : uint16_t {
    ChunkVersion = 0x0002,
    ChunkColourFloats = 0x0010,
    ChunkColourBytes = 0x0011,
    ChunkEditor = 0x3D3D,
    ChunkMeshVersion = 0x3D3E,
    ChunkObject = 0x4000,
    ChunkTriangles = 0x4100,
    ChunkVertices = 0x4110,
    ChunkFaces = 0x4120,
    ChunkFaceMaterial = 0x4130,
    ChunkTexCoords = 0x4140,
    ChunkMain = 0x4D4D,
    ChunkMaterialName = 0xA000,
    ChunkAmbient = 0xA010,
    ChunkDiffuse = 0xA020,
    ChunkSpecular = 0xA030,
    ChunkTextureMap = 0xA200,
    ChunkMapFile = 0xA300,
    ChunkMaterial = 0xAFFF,
    ChunkKeyframer = 0xB000,
    ChunkObjectNode = 0xB002,
    ChunkPivot = 0xB013,
};
