/*
 * Turns a T3dsModel into the binary 3DS chunk tree and a TMsModel into MilkShape 3D ASCII text.
 * The 3DS path runs through TChunkWriter, which appends little-endian fields and patches each
 * chunk's length when it closes, so every Begin must be matched by an End in reverse order.
 * Encode3ds writes the version chunks, then the materials, then each object's vertices, optional
 * texture coordinates, faces and face-material groups. It checks counts and indices as it goes and
 * throws EInvalidOperation when one is out of range. EncodeMilkShape builds CRLF-terminated lines
 * whose numbers are written the same way in any locale.
 */
#include "tools/gen/MeshWriter.h"

#include "assets/gl3dsChunks.h"
#include "common/ByteOrder.h"
#include "common/Errors.h"

#include <charconv>
#include <cstring>

namespace {

// Written twice: once in the version chunk and once in the mesh version chunk.
constexpr uint32_t FormatVersion = 3;
// Appended as the fourth 16-bit word of every face record, after its three corner indices.
constexpr uint16_t FaceEdgesVisible = 0x0007;

// Builds nested chunks: each Begin writes a header whose length End fills in.
class TChunkWriter {
public:
    // Holds the whole file so far; it is complete only after every Begin has had its End.
    std::vector<uint8_t> Out;

    // Remembers where the header starts and writes the id with a zero length, which End
    // overwrites.
    void Begin(uint16_t id) {
        Open.push_back(Out.size());
        U16(id);
        U32(0);
    }
    // The length counts the 6-byte header plus everything written since, nested chunks included. A
    // colour-bytes chunk holding 3 bytes gets 9, and the colour chunk around it gets 6 + 9 = 15.
    void End() {
        size_t start = Open.back();
        Open.pop_back();
        auto length = static_cast<uint32_t>(Out.size() - start);
        // The offset of 2 skips the 16-bit id to reach the 32-bit length field.
        SetLE32(&Out[start + 2], length);
    }
    void U16(uint32_t v) { AppendLE16(Out, v); }
    void U32(uint32_t v) { AppendLE32(Out, v); }
    // Copies the float's bit pattern unchanged and stores it as a little-endian 32-bit word.
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    // The name's bytes are followed by a terminating zero byte.
    void String(const std::string& s) {
        for (char c : s) Out.push_back(static_cast<uint8_t>(c));
        Out.push_back(0);
    }
    void Color(uint16_t id, TRgb8 c) {
        Begin(id);
        Begin(ChunkColourBytes);
        Out.push_back(c.R);
        Out.push_back(c.G);
        Out.push_back(c.B);
        End();
        End();
    }

private:
    // Header offsets of the chunks begun but not yet ended, innermost last.
    std::vector<size_t> Open;
};

// Narrows a count to 16 bits: 65535 passes, and 65536 throws with the entity's name in the
// message.
uint16_t Count(size_t n, const std::string& what) {
    if (n > 0xFFFF) throw EInvalidOperation(what + " has more than 65535 entries");
    return static_cast<uint16_t>(n);
}

// Numbers in mesh text: shortest round-trip form, "." as the separator in any locale.
std::string Number(float v) {
    char buffer[32];
    // With no format given, to_chars writes the shortest text that reads back to the same float.
    // No terminator is written, so result.ptr marks the end.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string Numbers(std::initializer_list<float> values) {
    std::string line;
    for (float v : values) {
        if (!line.empty()) line += ' ';
        line += Number(v);
    }
    return line;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Every line, blank ones included, ends with CR LF.
void Line(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

} // namespace

std::vector<uint8_t> Encode3ds(const T3dsModel& model) {
    TChunkWriter w;
    w.Begin(ChunkMain);
    w.Begin(ChunkVersion);
    w.U32(FormatVersion);
    w.End();
    w.Begin(ChunkEditor);
    w.Begin(ChunkMeshVersion);
    w.U32(FormatVersion);
    w.End();
    for (const T3dsMaterial& m : model.Materials) {
        w.Begin(ChunkMaterial);
        w.Begin(ChunkMaterialName);
        w.String(m.Name);
        w.End();
        w.Color(ChunkAmbient, m.Ambient);
        w.Color(ChunkDiffuse, m.Diffuse);
        w.Color(ChunkSpecular, m.Specular);
        // The texture map chunk is written only for materials that name a file.
        if (!m.MapFile.empty()) {
            w.Begin(ChunkTextureMap);
            w.Begin(ChunkMapFile);
            w.String(m.MapFile);
            w.End();
            w.End();
        }
        w.End();
    }
    for (const T3dsObject& o : model.Objects) {
        const std::string what = "object \"" + o.Name + "\"";
        // The vertex count is checked before this object's chunks are begun.
        uint16_t vertices = Count(o.Vertices.size(), what);
        // Texture coordinates must be absent or exactly one per vertex: 24 vertices with 23
        // coordinates throws.
        if (!o.TexCoords.empty() && o.TexCoords.size() != o.Vertices.size())
            throw EInvalidOperation(what + " needs one texture coordinate per vertex");
        w.Begin(ChunkObject);
        // The object's name goes directly inside the object chunk, ahead of the triangle chunk,
        // not in a sub-chunk of its own.
        w.String(o.Name);
        w.Begin(ChunkTriangles);
        w.Begin(ChunkVertices);
        w.U16(vertices);
        for (const TVec3& v : o.Vertices) {
            w.F32(v.X);
            w.F32(v.Y);
            w.F32(v.Z);
        }
        w.End();
        if (!o.TexCoords.empty()) {
            w.Begin(ChunkTexCoords);
            // The vertex count is reused here, which is valid because the two sizes were checked
            // to be equal.
            w.U16(vertices);
            for (const TVec2& t : o.TexCoords) {
                w.F32(t.U);
                w.F32(t.V);
            }
            w.End();
        }
        // The faces chunk stays open so that the material group chunks below nest inside it; it is
        // closed after the groups.
        w.Begin(ChunkFaces);
        uint16_t faces = Count(o.Faces.size(), what);
        w.U16(faces);
        for (const auto& f : o.Faces) {
            for (uint16_t i : f) {
                // With 8 vertices only indices 0 to 7 pass; 8 throws.
                if (i >= vertices)
                    throw EInvalidOperation(what + " has a face beyond its vertices");
                w.U16(i);
            }
            w.U16(FaceEdgesVisible);
        }
        for (const T3dsObject::TGroup& g : o.Groups) {
            w.Begin(ChunkFaceMaterial);
            w.String(g.Material);
            w.U16(Count(g.Faces.size(), what));
            for (uint16_t f : g.Faces) {
                // Group entries are face numbers, so they must be below the face count, not the
                // vertex count.
                if (f >= faces) throw EInvalidOperation(what + " groups a face it does not have");
                w.U16(f);
            }
            w.End();
        }
        w.End(); // faces
        w.End(); // triangles
        w.End(); // object
    }
    w.End(); // editor
    w.End(); // main
    return w.Out;
}

// Sections follow in order: frames, meshes, materials, bones, then the comment counts. Each list
// is preceded by its size.
std::string EncodeMilkShape(const TMsModel& model) {
    std::string out;
    Line(out, "// MilkShape 3D ASCII");
    Line(out, "");
    Line(out, "Frames: " + std::to_string(model.Frames));
    Line(out, "Frame: " + std::to_string(model.CurrentFrame));
    Line(out, "");
    Line(out, "Meshes: " + std::to_string(model.Meshes.size()));
    for (const TMsMesh& m : model.Meshes) {
        // Only the space character is rejected.
        if (m.Name.find(' ') != std::string::npos)
            throw EInvalidOperation("mesh name \"" + m.Name + "\" holds a blank");
        Line(out, Quoted(m.Name) + " 0 " + std::to_string(m.Material));
        Line(out, std::to_string(m.Vertices.size()));
        for (const TMsVertex& v : m.Vertices)
            Line(out, "0 " + Numbers({v.Position.X, v.Position.Y, v.Position.Z, v.Tex.U, v.Tex.V}) +
                          " " + std::to_string(v.Bone));
        Line(out, std::to_string(m.Normals.size()));
        for (const TVec3& n : m.Normals) Line(out, Numbers({n.X, n.Y, n.Z}));
        Line(out, std::to_string(m.Triangles.size()));
        for (const TMsTriangle& t : m.Triangles) {
            // Example: vertices {4, 5, 6} and normals {1, 1, 1} give "0 4 5 6 1 1 1 1". Indices
            // are not checked against the counts here.
            std::string line = "0";
            for (uint16_t v : t.Vertices) line += " " + std::to_string(v);
            for (uint16_t n : t.Normals) line += " " + std::to_string(n);
            Line(out, line + " 1");
        }
    }
    Line(out, "");
    Line(out, "Materials: " + std::to_string(model.Materials.size()));
    for (const TMsMaterial& m : model.Materials) {
        Line(out, Quoted(m.Name));
        // Four lines, one per colour, each with its four components in order.
        for (const auto& c : {m.Ambient, m.Diffuse, m.Specular, m.Emissive})
            Line(out, Numbers({c[0], c[1], c[2], c[3]}));
        Line(out, Number(m.Shininess));
        Line(out, Number(m.Transparency));
        Line(out, Quoted(m.ColorMap));
        // An empty quoted string stands in the alpha map position.
        Line(out, Quoted("")); // no alpha map
    }
    Line(out, "");
    Line(out, "Bones: " + std::to_string(model.Bones.size()));
    for (const TMsBone& b : model.Bones) {
        Line(out, Quoted(b.Name));
        Line(out, Quoted(b.Parent));
        Line(out, "8 " + Numbers({b.Position.X, b.Position.Y, b.Position.Z, b.Rotation.X,
                                  b.Rotation.Y, b.Rotation.Z}));
        // Position keys come first, then rotation keys. Each list has its size line followed by
        // "time x y z" lines, and the integer time goes through Number, so time 11 prints as "11".
        for (const auto* keys : {&b.PositionKeys, &b.RotationKeys}) {
            Line(out, std::to_string(keys->size()));
            for (const TMsKey& k : *keys)
                Line(out, Numbers({static_cast<float>(k.Time), k.Value.X, k.Value.Y, k.Value.Z}));
        }
    }
    // Sections that MilkShape writes after the bones; they also keep the bones' heading from
    // being the text's last line.
    Line(out, "GroupComments: 0");
    Line(out, "MaterialComments: 0");
    Line(out, "BoneComments: 0");
    Line(out, "ModelComment: 0");
    return out;
}
