// The MilkShape ASCII reader, the skeleton and the animation step, on texts written here,
// the demo's sign, and damaged texts.
#include "assets/gl3ds.h"
#include "common/Errors.h"
#include "tests/assets/MeshBytes.h"
#include "tools/gen/MeshWriter.h"
#include "tools/gen/Models.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <numbers>

using namespace meshbytes;

namespace {

std::string Join(std::initializer_list<std::string> lines, const std::string& eol = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + eol;
    return text;
}

const std::string Trailer = "GroupComments: 0";

// Two meshes (one without a material, one on material 0, its vertex line written with
// commas), one textured material and no bones.
std::string StaticModel(const std::string& eol = "\r\n") {
    return Join({"// MilkShape 3D ASCII",
                 "",
                 "Frames: 30",
                 "Frame: 1",
                 "",
                 "Meshes: 2",
                 "\"Left part\" 0 -1",
                 "3",
                 "0 0 0 0 0 0.25 -1",
                 "0 1 0 0 1 0.25 -1",
                 "0 0 1 0 0 1 -1",
                 "1",
                 "0 0 1",
                 "1",
                 "0 0 1 2 0 0 0 1",
                 "\"Right\" 0 0",
                 "3",
                 "0, -2, 0, 0, 0.5, 0, -1",
                 "0 -1 0 0 1 0 -1",
                 "0 -1 1 -3 0 1 -1",
                 "2",
                 "0 0 1",
                 "0 0 -1",
                 "1",
                 "0 0 2 1 0 1 1 1",
                 "",
                 "Materials: 1",
                 "\"Red paint\"",
                 "0.1 0.2 0.3 1",
                 "0.4 0.5 0.6 1",
                 "0.7 0.8 0.9 1",
                 "0 0 0 1",
                 "0",
                 "1",
                 "\"paint.tga\"",
                 "\"\"",
                 "",
                 "Bones: 0",
                 Trailer},
                eol);
}

} // namespace

TEST(MilkShapeReaderTest, ReadsMeshesAndMaterials) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(eol));
        const TAll3DSMesh model = LoadMilkShape(StaticModel(eol));
        EXPECT_EQ(model.FrameCount, 30);
        EXPECT_EQ(model.CurrentFrame, 1);
        ASSERT_EQ(model.MeshCount, 2u);
        const T3DSMesh& left = model.Meshes[0];
        EXPECT_EQ(left.Name, "Left") << "cut at the blank";
        EXPECT_EQ(left.MaterialNames, (std::vector<std::string>{""}));
        EXPECT_EQ(left.FaceMaterials, (std::vector<int16_t>{0})) << "-1: no material";
        EXPECT_EQ(left.TexCoords[0], (TTexCoord{0, 0.75f})) << "v turned upside down";
        EXPECT_EQ(left.Indices, (std::vector<uint16_t>{0, 1, 2})) << "in file order";
        EXPECT_EQ(left.VertexBones, (std::vector<int32_t>(3, -1)));
        const T3DSMesh& right = model.Meshes[1];
        EXPECT_EQ(right.MaterialNames, (std::vector<std::string>{"0"}));
        EXPECT_EQ(right.FaceMaterials, (std::vector<int16_t>{1})) << "material 0 is slot 1";
        EXPECT_EQ(right.Vertices[0], (TVector3f{-2, 0, 0}));
        EXPECT_EQ(right.Indices, (std::vector<uint16_t>{0, 2, 1}));
        EXPECT_EQ(right.NormalIndices, (std::vector<uint16_t>{0, 1, 1}));
        EXPECT_EQ(right.Normals[1], (TVector3f{0, 0, -1}));
        EXPECT_EQ(right.VertexCount, 3);
        EXPECT_EQ(right.IndexCount, 3);

        ASSERT_EQ(model.MaterialCount, 1u);
        const T3DSMaterial& paint = model.Materials[1];
        EXPECT_EQ(paint.Name, "Red paint");
        EXPECT_EQ(paint.Ambient, (TVector3f{0.1f, 0.2f, 0.3f}));
        EXPECT_EQ(paint.Diffuse, (TVector3f{0.4f, 0.5f, 0.6f}));
        EXPECT_EQ(paint.Specular, (TVector3f{0.7f, 0.8f, 0.9f}));
        EXPECT_TRUE(paint.AmbientFlag && paint.DiffuseFlag && paint.SpecularFlag);
        EXPECT_EQ(paint.MapFile, "paint.tga");
        EXPECT_TRUE(paint.HasTextureMap);
        EXPECT_EQ(model.BoneCount, 0u);
        EXPECT_EQ(model.BoxMin, (TVector3f{-2, 0, -3}));
        EXPECT_EQ(model.BoxMax, (TVector3f{1, 1, 0}));
    }
}

// The last line is never a heading, and lines between sections are passed over.
TEST(MilkShapeReaderTest, TheLastLineIsNoHeading) {
    const TAll3DSMesh model =
        LoadMilkShape(Join({"Frames: 12", "Meshes are coming", "Frame: 3", "Frames: 99"}, "\n"));
    EXPECT_EQ(model.FrameCount, 12);
    EXPECT_EQ(model.CurrentFrame, 3);
    EXPECT_EQ(LoadMilkShape("").MeshCount, 0u);
}

// Without bones a model is static, whatever bone its vertices name.
TEST(MilkShapeReaderTest, WithoutBonesEveryVertexIsUnbound) {
    std::string text = StaticModel("\n");
    text.replace(text.find("0 0 0 0 0 0.25 -1"), 17, "0 0 0 0 0 0.25 4");
    const TAll3DSMesh model = LoadMilkShape(text);
    EXPECT_EQ(model.Meshes[0].VertexBones, (std::vector<int32_t>(3, -1)));
    EXPECT_EQ(model.Meshes[0].Vertices[0], (TVector3f{0, 0, 0}));
}

namespace {

constexpr float QuarterTurn = std::numbers::pi_v<float> / 2;

// One triangle: vertex 0 bound to the root bone, vertex 1 to the hand, vertex 2 to none.
// The root (rest at x = 1) has position keys at frames 1 and 11; the hand (parent named in
// other letters, a quarter turn about z) has no position keys.
std::string ArmModel(const std::string& rootKeys = "2\n1 0 0 0\n11 10 0 0") {
    return Join({"Frames: 30",
                 "Frame: 5",
                 "Meshes: 1",
                 "\"Arm\" 0 -1",
                 "3",
                 "0 2 0 0 0 0 0",
                 "0 3 1 0 0 0 1",
                 "0 0 0 5 0 0 -1",
                 "1",
                 "0 0 1",
                 "1",
                 "0 0 1 2 0 0 0 1",
                 "Materials: 0",
                 "Bones: 2",
                 "\"Root\"",
                 "\"\"",
                 "0 1 0 0 0 0 0",
                 rootKeys,
                 "1",
                 "1 0 0 0",
                 "\"Hand\"",
                 "\"ROOT\"",
                 "0 0 1 0 0 0 1.57079632679",
                 "0",
                 "1",
                 "1 0 0 0.5",
                 Trailer},
                "\n");
}

void ExpectNear(const TVector3f& got, const TVector3f& want) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << "component " << k;
}

} // namespace

TEST(MilkShapeReaderTest, SetsUpTheSkeletonAndMovesVerticesIntoBoneSpace) {
    const TAll3DSMesh model = LoadMilkShape(ArmModel());
    ASSERT_EQ(model.BoneCount, 2u);
    EXPECT_EQ(model.Bones[0].Parent, -1);
    EXPECT_EQ(model.Bones[1].Parent, 0);
    EXPECT_NEAR(model.Bones[1].RestRotation[2], QuarterTurn, 1e-6f);
    // The rest pose: the hand sits at (1, 1, 0), turned a quarter about z.
    const clsMatrix::TValues& hand = model.Bones[1].Absolute.Values();
    EXPECT_NEAR(hand[12], 1.0f, 1e-6f);
    EXPECT_NEAR(hand[13], 1.0f, 1e-6f);
    EXPECT_NEAR(hand[1], 1.0f, 1e-6f) << "x turns into y";
    const T3DSMesh& arm = model.Meshes[0];
    ExpectNear(arm.Vertices[0], {1, 0, 0});
    ExpectNear(arm.Vertices[1], {0, -2, 0});
    EXPECT_EQ(arm.Vertices[2], (TVector3f{0, 0, 5})) << "unbound";
    // The box is taken in model space, before the move.
    EXPECT_EQ(model.BoxMax, (TVector3f{3, 1, 5}));
}

TEST(MilkShapeReaderTest, AnimationInterpolatesExtrapolatesAndWraps) {
    const struct {
        int32_t Frame; // before the step
        int32_t Next;  // after it
        float RootX;   // the root key's x at Next
    } cases[] = {
        {5, 6, 5},    // half way between the keys at 1 and 11
        {0, 1, 0},    // the first key
        {10, 11, 10}, // the second key
        {20, 21, 20}, // past the last key the line carries on
        {30, 1, 0},   // after the last frame, frame 1
        {-7, -6, 0},  // before the first key: the first key
    };
    TAll3DSMesh model = LoadMilkShape(ArmModel());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Frame);
        model.CurrentFrame = c.Frame;
        model.AdvanceAnimation();
        EXPECT_EQ(model.CurrentFrame, c.Next);
        const T3DSMesh& arm = model.Meshes[0];
        // The root's vertex moves with the key; the hand's follows its parent and holds its
        // rest pose (no position keys); the unbound vertex stays.
        ExpectNear(model.PlacedVertex(arm, 0), {2 + c.RootX, 0, 0});
        ExpectNear(model.PlacedVertex(arm, 1), {3 + c.RootX, 1, 0});
        EXPECT_EQ(model.PlacedVertex(arm, 2), (TVector3f{0, 0, 5}));
    }
}

TEST(MilkShapeReaderTest, KeyTimesRoundHalvesToEven) {
    const TAll3DSMesh model = LoadMilkShape(
        ArmModel("6\n0.5 0 0 0\n1.5 0 0 0\n2.5 0 0 0\n-0.5 0 0 0\n2.4999 0 0 0\n2.6 0 0 0"));
    std::vector<int32_t> times;
    for (const TKey& k : model.Bones[0].PositionKeys) times.push_back(k.Time);
    EXPECT_EQ(times, (std::vector<int32_t>{0, 2, 2, 0, 2, 3}));
}

// Past the last key, keys out of order or at one time hold the last key's value rather than
// dividing by nothing.
TEST(MilkShapeReaderTest, KeysSharingATimeHoldTheLastValue) {
    TAll3DSMesh model = LoadMilkShape(ArmModel("2\n5 1 0 0\n5 3 0 0"));
    model.CurrentFrame = 8;
    model.AdvanceAnimation();
    ExpectNear(model.PlacedVertex(model.Meshes[0], 0), {2 + 3, 0, 0});
}

TEST(MilkShapeReaderTest, ReadsTheDemoSign) {
    const TMsModel source = SignModel("sign.bmp");
    TAll3DSMesh model = LoadMilkShape(EncodeMilkShape(source));
    EXPECT_EQ(model.FrameCount, SignFrames);
    ASSERT_EQ(model.MeshCount, 3u);
    ASSERT_EQ(model.MaterialCount, 2u);
    ASSERT_EQ(model.BoneCount, 3u);
    EXPECT_EQ(model.Materials[1].MapFile, "sign.bmp");
    EXPECT_EQ(model.Bones[2].Parent, 1);
    // At frame 1 the frame and the chains are at rest: every vertex is back where the
    // modeller put it.
    model.CurrentFrame = 0;
    model.AdvanceAnimation();
    for (size_t m = 0; m < 2; ++m) {
        const std::vector<TMsVertex>& vertices = source.Meshes[m].Vertices;
        for (size_t v = 0; v < vertices.size(); ++v) {
            const TVec3& p = vertices[v].Position;
            ExpectNear(model.PlacedVertex(model.Meshes[m], v), {p.X, p.Y, p.Z});
        }
    }
}

namespace {

// The arm model with its first line that reads line (after the first) replaced.
std::string ArmWith(const std::string& line, const std::string& replacement) {
    std::string text = ArmModel();
    const size_t at = text.find("\n" + line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    return text.replace(at + 1, line.size(), replacement);
}

} // namespace

TEST(MilkShapeReaderTest, DamagedTextsAreRefusedSayingWhere) {
    const struct {
        const char* Name;
        std::string Text;
        const char* Why;
    } cases[] = {
        {"more meshes than lines", "Meshes: 5\n\"A\" 0 0\n" + Trailer,
         "line 1: Meshes: 5 do not fit into the 2 lines left"},
        {"more vertices than lines", ArmWith("3", "3000"),
         "line 5: mesh \"Arm\"'s vertices: 3000 do not fit"},
        {"the text ends inside a mesh", "Meshes: 1\n\"A\" 0 -1\n1\n0 0 0 0 0 0 -1\n0\n",
         "line 5: the text ends before the count of mesh \"A\"'s triangles"},
        {"a vertex index past the vertices", ArmWith("0 0 1 2 0 0 0 1", "0 0 1 3 0 0 0 1"),
         "line 12: a triangle of mesh \"Arm\": vertex 3 of 3"},
        {"a normal index past the normals", ArmWith("0 0 1 2 0 0 0 1", "0 0 1 2 0 1 0 1"),
         "a triangle of mesh \"Arm\": normal 1 of 1"},
        {"a material past the materials", ArmWith("\"Arm\" 0 -1", "\"Arm\" 0 0"),
         "mesh \"Arm\" uses material 0 of 0"},
        {"a bone past the bones", ArmWith("0 3 1 0 0 0 1", "0 3 1 0 0 0 2"),
         "a vertex of mesh \"Arm\" is bound to bone 2 of 2"},
        {"a negative bone", ArmWith("0 3 1 0 0 0 1", "0 3 1 0 0 0 -2"), "names bone -2"},
        {"a parent after its child", ArmWith("\"\"", "\"hand\""),
         "bone \"Root\" names as its parent \"hand\", which does not come before it"},
        {"a bone its own parent", ArmWith("\"ROOT\"", "\"Hand\""),
         "bone \"Hand\" names as its parent"},
        {"not a number", ArmWith("0 0 0 5 0 0 -1", "0 0 nan 5 0 0 -1"), "'nan' is not a number"},
        {"a huge number", ArmWith("0 0 0 5 0 0 -1", "0 0 1e30 5 0 0 -1"), "1e30 is out of range"},
        {"a number with two points", ArmWith("0 0 0 5 0 0 -1", "0 0 1.2.3 5 0 0 -1"),
         "'1.2.3' is not a number"},
        {"a short vertex line", ArmWith("0 0 0 5 0 0 -1", "0 0 0 5 0"),
         "a vertex of mesh \"Arm\" needs 7 values, the line has 5"},
        {"a negative count", ArmWith("1", "-1"),
         "line 9: mesh \"Arm\"'s normals: a negative count"},
        {"a count that is no number", "Frames: many\n" + Trailer,
         "line 1: Frames: 'many' is not a whole number"},
        {"too many bones", "Bones: 10001\n" + std::string(10001 * 8, '\n'),
         "Bones: more than 10000"},
        {"too many vertices", "Meshes: 1\n\"A\" 0 -1\n70000\n" + std::string(70000, '\n'),
         "mesh \"A\"'s vertices: more than 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectRefused(c.Text, FormatMilkShape, c.Why);
    }
}

// Cut short anywhere, at the end of a line or inside one, the sign loads or is refused.
TEST(MilkShapeReaderTest, EveryTruncationOfTheSignLoadsOrIsRefused) {
    const std::string text = EncodeMilkShape(SignModel("sign.bmp"));
    int refused = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
        for (const size_t size : {end - 3, end}) {
            try {
                LoadMilkShape(text.substr(0, size));
            } catch (const EDamagedData&) {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0);
}
