#pragma once
// 3DS files for the mesh tests, built chunk by chunk as byte strings so that any chunk can be
// given a wrong length or content, and models read back from bytes or text.
#include "assets/gl3ds.h"
#include "common/Errors.h"
#include "common/Stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

namespace meshbytes {

inline std::string U16(uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string U32(uint32_t v) {
    return U16(v & 0xFFFF) + U16(v >> 16);
}

inline std::string F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}

inline std::string Str(const std::string& s) {
    return s + std::string(1, '\0');
}

// A chunk around content; length, when given, replaces the true one in the header.
inline std::string Chunk(uint16_t id, const std::string& content,
                         std::optional<uint32_t> length = std::nullopt) {
    return U16(id) + U32(length.value_or(static_cast<uint32_t>(content.size() + 6))) + content;
}

struct TV {
    float X, Y, Z;
};

inline std::string Vec(TV v) {
    return F32(v.X) + F32(v.Y) + F32(v.Z);
}

inline std::string Vertices(std::initializer_list<TV> vertices) {
    std::string s = U16(static_cast<uint32_t>(vertices.size()));
    for (const TV& v : vertices) s += Vec(v);
    return Chunk(0x4110, s);
}

struct TFace {
    uint16_t A, B, C;
};

// A face list; groups are its sub-chunks.
inline std::string Faces(std::initializer_list<TFace> faces, const std::string& groups = {}) {
    std::string s = U16(static_cast<uint32_t>(faces.size()));
    for (const TFace& f : faces) s += U16(f.A) + U16(f.B) + U16(f.C) + U16(7);
    return Chunk(0x4120, s + groups);
}

inline std::string Group(const std::string& material, std::initializer_list<uint16_t> faces) {
    std::string s = Str(material) + U16(static_cast<uint32_t>(faces.size()));
    for (uint16_t f : faces) s += U16(f);
    return Chunk(0x4130, s);
}

inline std::string TexCoords(std::initializer_list<std::pair<float, float>> uvs) {
    std::string s = U16(static_cast<uint32_t>(uvs.size()));
    for (const auto& [u, v] : uvs) s += F32(u) + F32(v);
    return Chunk(0x4140, s);
}

// A named object holding a triangle mesh made of parts (vertex list, faces, ...).
inline std::string Object(const std::string& name, const std::string& parts) {
    return Chunk(0x4000, Str(name) + Chunk(0x4100, parts));
}

inline std::string ColourBytes(uint16_t which, uint8_t r, uint8_t g, uint8_t b) {
    return Chunk(which, Chunk(0x0011, std::string{static_cast<char>(r), static_cast<char>(g),
                                                  static_cast<char>(b)}));
}

inline std::string Material(const std::string& name, const std::string& rest = {}) {
    return Chunk(0xAFFF, Chunk(0xA000, Str(name)) + rest);
}

inline std::string TextureMap(const std::string& file) {
    return Chunk(0xA200, Chunk(0xA300, Str(file)));
}

// The whole file: the main chunk around the editor chunk; keyframer data after it.
inline std::string File(const std::string& editor, const std::string& keyframer = {}) {
    return Chunk(0x4D4D, Chunk(0x0002, U32(3)) + Chunk(0x3D3D, editor) +
                             (keyframer.empty() ? std::string() : Chunk(0xB000, keyframer)));
}

inline std::string Node(const std::string& content) {
    return Chunk(0xB002, content);
}

inline std::string Pivot(TV v) {
    return Chunk(0xB013, Vec(v));
}

inline TAll3DSMesh Load(const std::string& bytes, int32_t format) {
    TAll3DSMesh model;
    model.Format = format;
    TMemoryStream stream(bytes);
    model.LoadModel(stream);
    return model;
}

inline TAll3DSMesh Load3DS(const std::string& bytes) {
    return Load(bytes, Format3DS);
}

inline TAll3DSMesh LoadMilkShape(const std::string& text) {
    return Load(text, FormatMilkShape);
}

// The model in bytes must be refused with a message holding why.
inline void ExpectRefused(const std::string& bytes, int32_t format, const std::string& why) {
    try {
        Load(bytes, format);
        ADD_FAILURE() << "loaded";
    } catch (const EDamagedData& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(why));
    }
}

} // namespace meshbytes
