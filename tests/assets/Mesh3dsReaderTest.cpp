// The 3DS reader on files built chunk by chunk, the demo's crate, and damaged files.
#include "assets/gl3ds.h"
#include "common/Errors.h"
#include "tests/assets/MeshBytes.h"
#include "tools/gen/MeshWriter.h"
#include "tools/gen/Models.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

using namespace meshbytes;

namespace {

// The expected box corner whenever the origin is the smallest point, and the value of a pivot or
// colour the file never sets.
const TVector3f Zero{0.0f, 0.0f, 0.0f};

// A textured square of two faces on a material, and the material's colours in the order a
// modelling program writes them.
std::string SquareFile() {
    // Colour blocks in the order 0xA010, 0xA020, 0xA030, which the test below reads as ambient,
    // diffuse and specular, then a texture map whose name keeps its upper-case extension.
    const std::string material =
        Material("Wood", ColourBytes(0xA010, 10, 20, 30) + ColourBytes(0xA020, 255, 128, 0) +
                             ColourBytes(0xA030, 1, 2, 3) + TextureMap("wood.BMP"));
    // Corners of a 2 x 3 rectangle in the z = 0 plane, one texture coordinate each; the group
    // lists only face 1, so face 0 keeps no material.
    const std::string square =
        Object("Square", Vertices({{1, 1, 0}, {3, 1, 0}, {3, 4, 0}, {1, 4, 0}}) +
                             TexCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                             Faces({{0, 1, 2}, {0, 2, 3}}, Group("WOOD", {1})));
    // The material comes first: a group finds only materials read before it, as
    // FaceGroupsFindOnlyMaterialsDefinedBeforeThem shows.
    return File(material + square);
}

} // namespace

TEST(Mesh3dsReaderTest, ReadsMaterialsObjectsAndFaces) {
    const TAll3DSMesh model = Load3DS(SquareFile());
    EXPECT_EQ(model.Version, 3u);
    ASSERT_EQ(model.MaterialCount, 1u);
    // Material numbers start at 1, so FaceMaterials can use 0 for a face with no material.
    ASSERT_EQ(model.Materials.size(), 2u) << "slot 0 stays empty";
    const T3DSMaterial& wood = model.Materials[1];
    EXPECT_EQ(wood.Name, "Wood");
    // Byte colours are divided by 256; the last colour block leaves only its flag set.
    EXPECT_EQ(wood.Ambient, (TVector3f{10 / 256.0f, 20 / 256.0f, 30 / 256.0f}));
    // Dividing by 256 rather than 255: 255 / 256 = 0.99609375 and 128 / 256 = 0.5, so a full byte
    // stays below 1.
    EXPECT_EQ(wood.Diffuse, (TVector3f{0.99609375f, 0.5f, 0.0f}));
    EXPECT_EQ(wood.Specular, (TVector3f{1 / 256.0f, 2 / 256.0f, 3 / 256.0f}));
    EXPECT_FALSE(wood.AmbientFlag);
    EXPECT_FALSE(wood.DiffuseFlag);
    EXPECT_TRUE(wood.SpecularFlag);
    EXPECT_TRUE(wood.HasTextureMap);
    EXPECT_EQ(wood.MapFile, "wood.BMP");
    // The reader only names the map file; TextureId stays 0.
    EXPECT_EQ(wood.TextureId, 0u);

    ASSERT_EQ(model.MeshCount, 1u);
    const T3DSMesh& square = model.Meshes[0];
    EXPECT_EQ(square.Name, "Square");
    EXPECT_EQ(square.VertexCount, 4);
    EXPECT_EQ(square.IndexCount, 6);
    // Each face's first and last corner swap: {0, 1, 2} becomes {2, 1, 0} and {0, 2, 3} becomes
    // {3, 2, 0}.
    EXPECT_EQ(square.Indices, (std::vector<uint16_t>{2, 1, 0, 3, 2, 0})) << "corners reversed";
    EXPECT_EQ(square.NormalIndices, square.Indices);
    // One bone slot per vertex, -1 where no bone is given.
    EXPECT_EQ(square.VertexBones, (std::vector<int32_t>(4, -1)));
    EXPECT_EQ(square.TexCoords[2], (TTexCoord{1, 1}));
    // The group names its material in another letter case; face 0 has none.
    EXPECT_EQ(square.MaterialNames, (std::vector<std::string>{"WOOD"}));
    // Face 1 gets material 1 although its group spells "WOOD" and the material "Wood".
    EXPECT_EQ(square.FaceMaterials, (std::vector<int16_t>{0, 1}));
    // Listed counter-clockwise from +z, drawn clockwise: the face normal points to +z.
    for (const TVector3f& n : square.Normals) EXPECT_EQ(n, (TVector3f{0, 0, 1}));
    // The box always holds the origin.
    EXPECT_EQ(model.BoxMin, Zero);
    // The box grows from the origin: the smallest vertex is (1, 1, 0), yet BoxMin stays (0, 0, 0).
    EXPECT_EQ(model.BoxMax, (TVector3f{3, 4, 0}));
}

TEST(Mesh3dsReaderTest, FaceGroupsFindOnlyMaterialsDefinedBeforeThem) {
    const std::string tri = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const TAll3DSMesh model = Load3DS(File(
        Material("Early") +
        Object("A", tri + Faces({{0, 1, 2}, {0, 2, 1}, {1, 2, 0}},
                                Group("Nowhere", {0}) + Group("Late", {1}) + Group("early", {2}))) +
        Material("Late")));
    const T3DSMesh& a = model.Meshes[0];
    // Face 0's "Nowhere" matches nothing and face 1's "Late" comes after the object, so both get
    // 0; face 2's "early" finds "Early", material 1.
    EXPECT_EQ(a.FaceMaterials, (std::vector<int16_t>{0, 0, 1}));
    // Group names are kept as written, matched or not.
    EXPECT_EQ(a.MaterialNames, (std::vector<std::string>{"Nowhere", "Late", "early"}));
    // The late material is still read and counted; it is only out of reach of the earlier groups.
    EXPECT_EQ(model.MaterialCount, 2u);
}

TEST(Mesh3dsReaderTest, ColourFloatsGoToTheFlaggedColour) {
    const std::string floats = Chunk(0x0010, Vec({0.25f, 0.5f, 0.75f}));
    const TAll3DSMesh model =
        Load3DS(File(Material("M", ColourBytes(0xA030, 9, 9, 9) + Chunk(0xA010, floats))));
    const T3DSMaterial& m = model.Materials[1];
    EXPECT_TRUE(m.AmbientFlag);
    EXPECT_FALSE(m.SpecularFlag);
    // Floats are taken as they stand; bytes are divided by 256.
    EXPECT_EQ(m.Ambient, (TVector3f{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(m.Specular, (TVector3f{9 / 256.0f, 9 / 256.0f, 9 / 256.0f}));
    // No diffuse block, so diffuse keeps its zero start.
    EXPECT_EQ(m.Diffuse, Zero);
}

// Lights, cameras and chunks the reader does not know: each named object still takes its
// slot, holding nothing, and every triangle mesh around them is read.
TEST(Mesh3dsReaderTest, UnknownChunksLightsAndCamerasLeaveTheMeshesAlone) {
    // Two top-level chunks outside any object, one of an id the reader does not know.
    const std::string unknown = Chunk(0x7777, "whatever bytes") + Chunk(0x1200, Vec({1, 2, 3}));
    // A named object holding a 0x4600 chunk in place of a mesh; its (50, 50, 50) must not reach
    // the box.
    const std::string light = Chunk(0x4000, Str("Lamp") + Chunk(0x4600, Vec({50, 50, 50})));
    const std::string camera = Chunk(
        0x4000, Str("Cam") + Chunk(0x4700, Vec({90, 90, 90}) + Vec({0, 0, 0}) + F32(0) + F32(45)));
    // Inside the mesh, a 48-byte 0x4160 chunk and, within the face list, a 0x4150 chunk, both to
    // be passed over.
    const std::string box = Object("Box", Vertices({{-1, -1, -1}, {1, -1, -1}, {1, 1, 1}}) +
                                              Chunk(0x4160, std::string(48, 'x')) +
                                              Faces({{0, 1, 2}}, Chunk(0x4150, U32(1))));
    const TAll3DSMesh model = Load3DS(File(unknown + light + box + camera + unknown));
    // Three named objects give three slots in file order: Lamp, Box, Cam.
    ASSERT_EQ(model.MeshCount, 3u);
    EXPECT_EQ(model.Meshes[0].Name, "Lamp");
    EXPECT_EQ(model.Meshes[2].Name, "Cam");
    for (const size_t empty : {size_t{0}, size_t{2}}) {
        EXPECT_TRUE(model.Meshes[empty].Vertices.empty());
        EXPECT_EQ(model.Meshes[empty].IndexCount, 0);
        EXPECT_TRUE(model.Meshes[empty].Normals.empty());
    }
    EXPECT_EQ(model.Meshes[1].IndexCount, 3);
    // Only Box's vertices shape the box; the lamp's and camera's numbers leave it at -1 to 1.
    EXPECT_EQ(model.BoxMin, (TVector3f{-1, -1, -1}));
    EXPECT_EQ(model.BoxMax, (TVector3f{1, 1, 1}));
}

// The keyframer's n-th object node gives the n-th object its pivot; every vertex is moved by
// minus its object's pivot before normals and box.
TEST(Mesh3dsReaderTest, PivotsGoByNodeCount) {
    const std::string tri = Vertices({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}) + Faces({{0, 1, 2}});
    // Node 1 has a 0xB010 chunk with a name but no pivot, node 2 the pivot (1, 1, 1); node 3, (5,
    // 5, 5), has no object to go to.
    const std::string nodes = Node(Chunk(0xB010, Str("A") + U16(0) + U16(0) + U16(0xFFFF))) +
                              Node(Pivot({1, 1, 1})) + Node(Pivot({5, 5, 5}));
    const TAll3DSMesh model =
        Load3DS(File(Object("A", tri) + Object("B", tri), Pivot({7, 7, 7}) + nodes));
    EXPECT_EQ(model.Meshes[0].Pivot, Zero) << "neither the pivot before any node nor node 3's";
    EXPECT_EQ(model.Meshes[1].Pivot, (TVector3f{1, 1, 1}));
    EXPECT_EQ(model.Meshes[0].Vertices[1], (TVector3f{2, 1, 1}));
    // Object B's (2, 1, 1) minus its pivot (1, 1, 1) gives (1, 0, 0).
    EXPECT_EQ(model.Meshes[1].Vertices[1], (TVector3f{1, 0, 0}));
    EXPECT_EQ(model.BoxMin, Zero);
    // A stays at (1..2, 1..2, 1) and B moves to (0..1, 0..1, 0): together they span (0, 0, 0) to
    // (2, 2, 1).
    EXPECT_EQ(model.BoxMax, (TVector3f{2, 2, 1}));
}

TEST(Mesh3dsReaderTest, ASharedVertexKeepsTheNormalOfTheLastTriangle) {
    // Two triangles meeting along the edge from vertex 0 to vertex 1, one in the z = 0 plane and
    // one in the y = 0 plane.
    const TAll3DSMesh model =
        Load3DS(File(Object("Fold", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) +
                                        Faces({{0, 1, 2}, {0, 3, 1}}))));
    const std::vector<TVector3f>& n = model.Meshes[0].Normals;
    EXPECT_EQ(n[2], (TVector3f{0, 0, 1})) << "only in the first triangle";
    EXPECT_EQ(n[3], (TVector3f{0, 1, 0})) << "only in the second";
    // Shared vertices are not averaged: the later triangle overwrites the earlier one's normal.
    EXPECT_EQ(n[0], n[3]) << "in both: the second's";
    EXPECT_EQ(n[1], n[3]);
}

// Fewer texture coordinates than vertices leave the rest at (0, 0), so drawing can take one
// per vertex; surplus ones are dropped.
TEST(Mesh3dsReaderTest, TextureCoordinatesAreOnePerVertex) {
    // One coordinate for three vertices, then four for three; Last is what vertex 2 should get.
    const struct {
        std::string Chunk;
        TTexCoord Last;
    } cases[] = {{TexCoords({{0.5f, 0.5f}}), {0, 0}},
                 {TexCoords({{1, 1}, {1, 1}, {1, 1}, {1, 1}}), {1, 1}}};
    for (const auto& c : cases) {
        const TAll3DSMesh model = Load3DS(File(Object(
            "T", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + c.Chunk + Faces({{0, 1, 2}}))));
        // The count follows the vertices, never the chunk: 3 in both cases.
        ASSERT_EQ(model.Meshes[0].TexCoords.size(), 3u);
        EXPECT_EQ(model.Meshes[0].TexCoords[2], c.Last);
    }
}

TEST(Mesh3dsReaderTest, FormatComesFromTheEntryName) {
    // A ".txt" extension in any letter case selects MilkShape; "txt" with no dot, or ".txt"
    // followed by another extension, does not.
    EXPECT_EQ(TAll3DSMesh::FormatOf("sign.txt"), FormatMilkShape);
    EXPECT_EQ(TAll3DSMesh::FormatOf("SIGN.TxT"), FormatMilkShape);
    EXPECT_EQ(TAll3DSMesh::FormatOf("crate.3ds"), Format3DS);
    EXPECT_EQ(TAll3DSMesh::FormatOf("txt"), Format3DS);
    EXPECT_EQ(TAll3DSMesh::FormatOf("a.txt.3ds"), Format3DS);
    // Any other format loads nothing.
    const TAll3DSMesh model = Load(SquareFile(), 7);
    EXPECT_EQ(model.MeshCount, 0u);
    EXPECT_EQ(model.MaterialCount, 0u);
}

TEST(Mesh3dsReaderTest, ReadsTheDemoCrate) {
    // The crate as tools/gen encodes it, so this test also covers the writer.
    const std::vector<uint8_t> bytes = Encode3ds(CrateModel("crate.bmp"));
    const TAll3DSMesh model = Load3DS(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(model.MeshCount, 1u);
    EXPECT_EQ(model.Meshes[0].VertexCount, 72);
    EXPECT_EQ(model.Meshes[0].TriangleCount(), 36);
    ASSERT_EQ(model.MaterialCount, 2u);
    EXPECT_EQ(model.Materials[1].MapFile, "crate.bmp");
    EXPECT_FALSE(model.Materials[2].HasTextureMap);
    // Exact float comparison: the reader must return the written values unchanged.
    EXPECT_EQ(model.BoxMin, (TVector3f{-1.03f, -1, -1.03f}));
    EXPECT_EQ(model.BoxMax, (TVector3f{1.03f, 1, 1.03f}));
    // Faces listed counter-clockwise from outside get outward normals: the top face's point up.
    const T3DSMesh& crate = model.Meshes[0];
    for (size_t v = 0; v < crate.Vertices.size(); ++v) {
        // Vertices at y = 1 with a nonzero y normal are taken as the top face's; side faces
        // reaching y = 1 have a y normal of 0.
        if (crate.Vertices[v][1] == 1.0f && crate.Normals[v][1] != 0.0f) {
            EXPECT_EQ(crate.Normals[v], (TVector3f{0, 1, 0})) << v;
        }
    }
}

// A chunk that claims more bytes than its parent holds is read only up to the parent's end:
// what follows the parent is read as usual.
TEST(Mesh3dsReaderTest, AChunkRunningPastItsParentIsCutThere) {
    // The inner 0xA000 chunk claims 5000 bytes inside its 0xAFFF parent, which holds far fewer.
    const std::string overlong = Chunk(0xAFFF, Chunk(0xA000, Str("Long"), 5000));
    const std::string box =
        Object("Box", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + Faces({{0, 1, 2}}));
    const TAll3DSMesh model = Load3DS(File(overlong + box));
    ASSERT_EQ(model.MaterialCount, 1u);
    // The name is still read from the bytes that are there.
    EXPECT_EQ(model.Materials[1].Name, "Long");
    ASSERT_EQ(model.MeshCount, 1u);
    EXPECT_EQ(model.Meshes[0].IndexCount, 3);
    // A file cut short after a whole object keeps it.
    const std::string file = File(box + box);
    // Only 3 bytes of the second box are kept, too few for a chunk header.
    const TAll3DSMesh cut = Load3DS(file.substr(0, file.size() - box.size() + 3));
    EXPECT_EQ(cut.MeshCount, 1u);
}

// Nesting costs the reader no stack: a hundred thousand containers deep is read like any
// other file.
TEST(Mesh3dsReaderTest, DeepNestingIsReadWithoutRecursion) {
    const int depth = 100000;
    std::string file;
    for (int i = 0; i < depth; ++i)
        file += U16(0x4D4D) + U32(static_cast<uint32_t>(6 * (depth - i)));
    const TAll3DSMesh model = Load3DS(file);
    // Containers with nothing inside yield no meshes and no refusal.
    EXPECT_EQ(model.MeshCount, 0u);
}

namespace {

// A named piece of damaged bytes and the Why text handed with them to ExpectRefused.
struct TDamagedCase {
    const char* Name;
    std::string Bytes;
    const char* Why;
};

// Object "T" of three vertices around the caller's faces, so that indices 0 to 2 are valid and 3
// is not.
std::string Tri(const std::string& faces) {
    return File(Object("T", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faces));
}

// n empty-named objects with no content, used to pass MaxModelParts.
std::string ManyObjects(size_t n) {
    std::string objects;
    for (size_t i = 0; i < n; ++i) objects += Chunk(0x4000, Str(""));
    return File(objects);
}

} // namespace

TEST(Mesh3dsReaderTest, DamagedFilesAreRefusedSayingWhere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each count is checked against the bytes left: 1000 vertices at 12 bytes need 12000 where 12
    // are left, 3 faces at 8 bytes need 24 where 2 are left, 9 face numbers at 2 bytes need 18.
    const TDamagedCase cases[] = {
        {"length below the header", File(Chunk(0x4000, Str("A"), 5)),
         "chunk 0x4000 at offset 22 has the length 5"},
        {"zero length", File(Chunk(0x9999, "", 0)), "chunk 0x9999 at offset 22 has the length 0"},
        {"more vertices than bytes", File(Object("A", Chunk(0x4110, U16(1000) + Vec({0, 0, 0})))),
         "1000 vertices: 12000 bytes needed, 12 left"},
        {"more faces than bytes", File(Object("A", Chunk(0x4120, U16(3) + U16(0)))),
         "3 faces: 24 bytes needed, 2 left"},
        {"face index past the vertices", Tri(Faces({{0, 1, 3}})),
         "object \"T\": a face uses vertex 3 of 3"},
        {"faces without vertices", File(Object("E", Faces({{0, 0, 0}}))),
         "a face uses vertex 0 of 0"},
        {"group face past the faces", Tri(Faces({{0, 1, 2}}, Group("M", {0, 1}))),
         "material group \"M\" of object \"T\" names face 1 of 1"},
        {"group count past its bytes", Tri(Faces({{0, 1, 2}}, Chunk(0x4130, Str("M") + U16(9)))),
         "9 face numbers: 18 bytes needed, 0 left"},
        {"name without its zero byte", File(Chunk(0x4000, "Nameless")),
         "a name without its closing zero byte"},
        {"not a number", File(Object("A", Vertices({{0, nan, 0}}))), "is out of range"},
        {"a huge number", File(Object("A", Vertices({{0, 0, 2e6f}}))), "is out of range"},
        {"an infinite pivot", File("", Node(Pivot({std::numeric_limits<float>::infinity(), 0, 0}))),
         "out of range"},
        {"a version cut short", Chunk(0x4D4D, Chunk(0x0002, U16(3))),
         "the version: 4 bytes needed, 2 left"},
        {"too many objects", ManyObjects(MaxModelParts + 1), "more than 10000 objects"},
    };
    for (const TDamagedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectRefused(c.Bytes, Format3DS, c.Why);
    }
}

// Every way of cutting the crate short either loads or is refused, and a model refused is
// left empty.
TEST(Mesh3dsReaderTest, EveryTruncationOfTheCrateLoadsOrIsRefused) {
    const std::vector<uint8_t> bytes = Encode3ds(CrateModel("crate.bmp"));
    int refused = 0;
    // Every prefix from empty up to one byte short of the whole file.
    for (size_t size = 0; size < bytes.size(); ++size) {
        TAll3DSMesh model;
        TMemoryStream stream(
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
        try {
            model.LoadModel(stream);
            // A model that loads must have each index below its mesh's vertex count.
            for (const T3DSMesh& mesh : model.Meshes)
                for (const uint16_t i : mesh.Indices) ASSERT_LT(i, mesh.Vertices.size());
        } catch (const EDamagedData&) {
            ++refused;
            // After a refusal only material slot 0 is left and no mesh.
            EXPECT_EQ(model.MeshCount, 0u);
            EXPECT_EQ(model.Materials.size(), 1u);
        }
    }
    // Some prefix must be refused, or the loop would prove nothing about refusal.
    EXPECT_GT(refused, 0);
}
