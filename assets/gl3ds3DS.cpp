// The 3DS reader. A 3DS file is a tree of chunks, each a 6-byte header (uint16 id, uint32
// length counting the header) and its content; container chunks hold further chunks. The
// reader acts on the chunks below by id wherever they sit: material chunks act on the
// material created last and mesh chunks on the mesh created last. Every other chunk is
// skipped whole, lights and cameras included (their named object stays an empty mesh).
//
// A chunk is read only within its parent: a chunk whose length runs past its parent (or the
// file) is cut there, as a truncated file ends where its bytes end. Content that does not
// fit into what is left of its chunk refuses the model.
#include "assets/gl3dsChunks.h"
#include "assets/gl3dsRead.h"

#include "common/ByteOrder.h"
#include "xml/Strlib.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t VectorSize = 12;
constexpr size_t FaceRecordSize = 8; // three vertex indices and a flag word
constexpr size_t TexCoordSize = 8;
// A byte colour component is divided by 256, so 255 gives 0.99609375.
constexpr float ByteColourScale = 256.0f;

struct TChunk {
    uint16_t Id = 0;
    size_t Start = 0; // of the header
    size_t End = 0;   // cut to the parent's end
};

std::string Hex(uint16_t id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) s += digits[(id >> shift) & 0xF];
    return s;
}

std::string Where(const TChunk& c) {
    return "chunk " + Hex(c.Id) + " at offset " + IntToStr(static_cast<int64_t>(c.Start));
}

class T3DSReader {
public:
    T3DSReader(TAll3DSMesh& model, std::span<const uint8_t> bytes) : M(model), B(bytes) {}

    void Read() {
        // The ends of the chunks being read, innermost last; the file is the outermost.
        std::vector<size_t> ends{B.size()};
        size_t pos = 0;
        for (;;) {
            while (ends.size() > 1 && pos >= ends.back()) ends.pop_back();
            const size_t limit = ends.back();
            // Bytes too few for a header end their container, or at the top the file.
            if (limit - pos < ChunkHeaderSize) {
                if (ends.size() == 1) break;
                pos = limit;
                continue;
            }
            TChunk c;
            c.Id = GetLE16(&B[pos]);
            c.Start = pos;
            const uint32_t length = GetLE32(&B[pos + 2]);
            if (length < ChunkHeaderSize)
                RefuseModel(Where(c) + " has the length " + IntToStr(length) +
                            ", less than its own header");
            c.End = length > limit - pos ? limit : pos + length;
            pos = Handle(c);
            // An entered chunk's content up to its end is read as further chunks.
            if (pos < c.End && Entered)
                ends.push_back(c.End);
            else
                pos = c.End;
        }
        Finish();
    }

private:
    TAll3DSMesh& M;
    std::span<const uint8_t> B;
    bool Entered = false;
    size_t NodeCounter = 0;
    size_t GroupCount = 0; // material groups of the last mesh's triangle mesh
    // Material name in lower case -> the first slot of that name. A file may hold thousands
    // of materials and millions of groups; each group looks its material up here.
    std::unordered_map<std::string, int16_t> MaterialSlots;

    T3DSMesh* LastMesh() { return M.Meshes.empty() ? nullptr : &M.Meshes.back(); }
    T3DSMaterial* LastMaterial() { return M.Materials.size() > 1 ? &M.Materials.back() : nullptr; }

    // Reads chunk c's content; returns where its sub-chunks start (Entered set) or any
    // position when it has none.
    size_t Handle(const TChunk& c) {
        Entered = true;
        const size_t data = c.Start + ChunkHeaderSize;
        switch (c.Id) {
        case ChunkMain:
        case ChunkEditor:
        case ChunkMaterial:
        case ChunkKeyframer:
            return data;
        case ChunkObject:
            return NewMesh(c);
        case ChunkTriangles:
            GroupCount = 0;
            return data;
        case ChunkFaces:
            return Faces(c);
        case ChunkAmbient:
        case ChunkDiffuse:
        case ChunkSpecular:
            if (T3DSMaterial* m = LastMaterial()) {
                m->AmbientFlag = c.Id == ChunkAmbient;
                m->DiffuseFlag = c.Id == ChunkDiffuse;
                m->SpecularFlag = c.Id == ChunkSpecular;
            }
            return data;
        case ChunkTextureMap:
            if (T3DSMaterial* m = LastMaterial()) m->HasTextureMap = true;
            return data;
        case ChunkObjectNode:
            ++NodeCounter;
            return data;
        default:
            break;
        }
        Entered = false;
        switch (c.Id) {
        case ChunkVersion:
            Need(c, data, 4, "the version");
            M.Version = GetLE32(&B[data]);
            break;
        case ChunkVertices:
            Vertices(c);
            break;
        case ChunkFaceMaterial:
            FaceMaterial(c);
            break;
        case ChunkTexCoords:
            TexCoords(c);
            break;
        case ChunkMaterialName:
            NewMaterial(c);
            break;
        case ChunkColourFloats:
            Colour(c, false);
            break;
        case ChunkColourBytes:
            Colour(c, true);
            break;
        case ChunkMapFile:
            if (T3DSMaterial* m = LastMaterial()) m->MapFile = String(c, data).first;
            break;
        case ChunkPivot:
            Pivot(c);
            break;
        default:
            break; // not needed: skipped whole
        }
        return c.End;
    }

    // Refuses the model unless count bytes of chunk c are left at pos.
    void Need(const TChunk& c, size_t pos, uint64_t count, const std::string& what) const {
        if (pos > c.End || count > c.End - pos)
            RefuseModel(Where(c) + ": " + what + ": " + IntToStr(static_cast<int64_t>(count)) +
                        " bytes needed, " +
                        IntToStr(static_cast<int64_t>(pos > c.End ? 0 : c.End - pos)) + " left");
    }

    // A zero-terminated string at pos and the position after its zero byte.
    std::pair<std::string, size_t> String(const TChunk& c, size_t pos) const {
        const void* zero = pos < c.End ? std::memchr(&B[pos], 0, c.End - pos) : nullptr;
        if (!zero) RefuseModel(Where(c) + ": a name without its closing zero byte");
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - &B[pos]);
        return {std::string(reinterpret_cast<const char*>(&B[pos]), length), pos + length + 1};
    }

    float Float(const TChunk& c, size_t pos) const {
        float f;
        const uint32_t bits = GetLE32(&B[pos]);
        std::memcpy(&f, &bits, sizeof f);
        if (!InModelRange(f))
            RefuseModel(Where(c) + ": the number at offset " + IntToStr(static_cast<int64_t>(pos)) +
                        " is out of range");
        return f;
    }

    TVector3f Vector(const TChunk& c, size_t pos) const {
        return {Float(c, pos), Float(c, pos + 4), Float(c, pos + 8)};
    }

    // A list's uint16 count at pos, with the bytes its records take checked.
    uint16_t Count(const TChunk& c, size_t pos, size_t recordSize, const char* what) const {
        Need(c, pos, 2, std::string("the count of ") + what);
        const uint16_t n = GetLE16(&B[pos]);
        Need(c, pos + 2, uint64_t{n} * recordSize, IntToStr(n) + " " + what);
        return n;
    }

    size_t NewMesh(const TChunk& c) {
        if (M.Meshes.size() >= MaxModelParts)
            RefuseModel(Where(c) + ": more than " + IntToStr(MaxModelParts) + " objects");
        auto [name, after] = String(c, c.Start + ChunkHeaderSize);
        M.Meshes.emplace_back();
        M.Meshes.back().Name = std::move(name);
        M.MeshCount = static_cast<uint32_t>(M.Meshes.size());
        GroupCount = 0;
        return after;
    }

    void NewMaterial(const TChunk& c) {
        if (M.MaterialCount >= MaxModelParts)
            RefuseModel(Where(c) + ": more than " + IntToStr(MaxModelParts) + " materials");
        T3DSMaterial material;
        material.Name = String(c, c.Start + ChunkHeaderSize).first;
        M.Materials.push_back(std::move(material));
        ++M.MaterialCount;
        MaterialSlots.try_emplace(LowerCase(M.Materials.back().Name),
                                  static_cast<int16_t>(M.MaterialCount));
    }

    void Vertices(const TChunk& c) {
        T3DSMesh* mesh = LastMesh();
        if (!mesh) return;
        const size_t data = c.Start + ChunkHeaderSize;
        const uint16_t n = Count(c, data, VectorSize, "vertices");
        mesh->Vertices.resize(n);
        for (size_t i = 0; i < n; ++i) mesh->Vertices[i] = Vector(c, data + 2 + i * VectorSize);
        mesh->VertexCount = n;
        mesh->VertexBones.assign(n, -1);
        mesh->TexCoords.assign(n, TTexCoord());
    }

    size_t Faces(const TChunk& c) {
        T3DSMesh* mesh = LastMesh();
        const size_t data = c.Start + ChunkHeaderSize;
        if (!mesh) {
            Entered = false;
            return c.End;
        }
        const uint16_t n = Count(c, data, FaceRecordSize, "faces");
        mesh->Indices.resize(size_t{n} * 3);
        for (size_t f = 0; f < n; ++f) {
            const uint8_t* record = &B[data + 2 + f * FaceRecordSize];
            // Stored in reverse: the file lists corners the other way round from drawing.
            mesh->Indices[f * 3] = GetLE16(record + 4);
            mesh->Indices[f * 3 + 1] = GetLE16(record + 2);
            mesh->Indices[f * 3 + 2] = GetLE16(record);
        }
        mesh->NormalIndices = mesh->Indices;
        mesh->IndexCount = static_cast<int32_t>(mesh->Indices.size());
        // The face list's own sub-chunks (material groups, smoothing) follow its records.
        return data + 2 + size_t{n} * FaceRecordSize;
    }

    void FaceMaterial(const TChunk& c) {
        T3DSMesh* mesh = LastMesh();
        if (!mesh) return;
        auto [name, after] = String(c, c.Start + ChunkHeaderSize);
        const uint16_t n = Count(c, after, 2, "face numbers");
        if (mesh->MaterialNames.size() <= GroupCount) mesh->MaterialNames.resize(GroupCount + 1);
        mesh->MaterialNames[GroupCount++] = name;
        const size_t triangles = static_cast<size_t>(mesh->TriangleCount());
        mesh->FaceMaterials.resize(triangles, 0);
        const int16_t slot = MaterialSlot(name);
        for (size_t i = 0; i < n; ++i) {
            const uint16_t face = GetLE16(&B[after + 2 + i * 2]);
            if (face >= triangles)
                RefuseModel(Where(c) + ": material group \"" + name + "\" of object \"" +
                            mesh->Name + "\" names face " + IntToStr(face) + " of " +
                            IntToStr(static_cast<int64_t>(triangles)));
            mesh->FaceMaterials[face] = slot;
        }
    }

    // The first material of that name (letter case ignored) defined so far; 0 for none.
    int16_t MaterialSlot(const std::string& name) const {
        const auto found = MaterialSlots.find(LowerCase(name));
        return found == MaterialSlots.end() ? int16_t{0} : found->second;
    }

    void TexCoords(const TChunk& c) {
        T3DSMesh* mesh = LastMesh();
        if (!mesh) return;
        const size_t data = c.Start + ChunkHeaderSize;
        const uint16_t n = Count(c, data, TexCoordSize, "texture coordinates");
        mesh->TexCoords.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t at = data + 2 + i * TexCoordSize;
            mesh->TexCoords[i] = {Float(c, at), Float(c, at + 4)};
        }
    }

    void Colour(const TChunk& c, bool bytes) {
        const size_t data = c.Start + ChunkHeaderSize;
        Need(c, data, bytes ? 3 : VectorSize, "the colour");
        TVector3f colour;
        if (bytes) {
            for (int k = 0; k < 3; ++k)
                colour[k] = static_cast<float>(B[data + k]) / ByteColourScale;
        } else {
            colour = Vector(c, data);
        }
        T3DSMaterial* m = LastMaterial();
        if (!m) return;
        if (m->AmbientFlag) m->Ambient = colour;
        if (m->DiffuseFlag) m->Diffuse = colour;
        if (m->SpecularFlag) m->Specular = colour;
    }

    // The pivot goes to the mesh whose place in the file matches the node's.
    void Pivot(const TChunk& c) {
        const size_t data = c.Start + ChunkHeaderSize;
        Need(c, data, VectorSize, "the pivot");
        const TVector3f pivot = Vector(c, data);
        if (NodeCounter >= 1 && NodeCounter <= M.Meshes.size())
            M.Meshes[NodeCounter - 1].Pivot = pivot;
    }

    // After the last chunk: every mesh checked and made whole, moved by its pivot, given
    // its normals; then the box.
    void Finish() {
        for (T3DSMesh& mesh : M.Meshes) {
            for (const uint16_t index : mesh.Indices) {
                if (index >= mesh.Vertices.size())
                    RefuseModel("object \"" + mesh.Name + "\": a face uses vertex " +
                                IntToStr(index) + " of " +
                                IntToStr(static_cast<int64_t>(mesh.Vertices.size())));
            }
            // One texture coordinate per vertex and one material per face, whatever the
            // file gave: missing ones are (0, 0) and no material.
            mesh.TexCoords.resize(mesh.Vertices.size());
            mesh.FaceMaterials.resize(static_cast<size_t>(mesh.TriangleCount()), 0);
            for (TVector3f& v : mesh.Vertices)
                for (int k = 0; k < 3; ++k) v[k] -= mesh.Pivot[k];
            ComputeNormals(mesh);
        }
        M.MeshCount = static_cast<uint32_t>(M.Meshes.size());
        ComputeBoundingBox(M);
    }

    // Each triangle's face normal goes to its three corners, so a vertex shared by several
    // triangles keeps the last one's.
    static void ComputeNormals(T3DSMesh& mesh) {
        if (mesh.Indices.empty()) return;
        mesh.Normals.assign(mesh.Vertices.size(), TVector3f{});
        for (size_t t = 0; t + 2 < mesh.Indices.size(); t += 3) {
            const TVector3f n =
                TriangleNormal(mesh.Vertices[mesh.Indices[t]], mesh.Vertices[mesh.Indices[t + 1]],
                               mesh.Vertices[mesh.Indices[t + 2]]);
            for (size_t k = 0; k < 3; ++k) mesh.Normals[mesh.NormalIndices[t + k]] = n;
        }
    }
};

} // namespace

void Read3DS(TAll3DSMesh& model, std::span<const uint8_t> bytes) {
    T3DSReader(model, bytes).Read();
}
