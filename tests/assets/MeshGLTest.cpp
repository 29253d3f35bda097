// Drawing models in a headless GL context: winding, materials and textures in the pixels,
// material state sent once per run, skinned vertices moving with their bones, and both ways
// of sending the triangles giving the same picture.
#include "assets/gl3ds.h"
#include "assets/vrender.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "tests/assets/MeshBytes.h"
#include "tests/support/GLContext.h"
#include "tests/support/ImageBytes.h"
#include "tests/support/TempDir.h"
#include "tools/gen/MeshWriter.h"
#include "tools/gen/Models.h"

#include <GL/gl.h>
#include <algorithm>
#include <dlfcn.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace meshbytes;

// The GL calls drawing makes are counted on their way to the driver: these definitions
// take the place of the library's for the code linked into this test, and pass each call on.
namespace {
struct TCalls {
    int Shininess = 0; // one per material applied
    int Begin = 0;
    int Draws = 0; // from vertex arrays
} Calls;

template <class TFunction> TFunction Real(const char* name) {
    return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
void glMaterialf(GLenum face, GLenum name, GLfloat value) {
    static const auto real = Real<void (*)(GLenum, GLenum, GLfloat)>("glMaterialf");
    if (name == GL_SHININESS) ++Calls.Shininess;
    real(face, name, value);
}
void glBegin(GLenum mode) {
    static const auto real = Real<void (*)(GLenum)>("glBegin");
    ++Calls.Begin;
    real(mode);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto real = Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    ++Calls.Draws;
    real(mode, first, count);
}
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static const auto real = Real<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    ++Calls.Draws;
    real(mode, count, type, indices);
}
}

namespace {

const TMeshDrawPath Paths[] = {TMeshDrawPath::PerTriangle, TMeshDrawPath::MaterialRuns};

const char* PathName(TMeshDrawPath path) {
    return path == TMeshDrawPath::PerTriangle ? "per triangle" : "material runs";
}

// One unit of the scene is 320 pixels, the origin in the middle of the picture. Lighting is
// on with no light but a white global ambient: a material shows exactly its ambient colour
// (times its texture).
class MeshGLTest : public TGLTest {
protected:
    void SetUp() override {
        TGLTest::SetUp();
        if (IsSkipped()) return;
        UnitOrthoView();
        glClearColor(0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_LIGHTING);
        const GLfloat white[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        glFrontFace(GL_CW);
        Clear();
    }
    void TearDown() override {
        SetMeshDrawPath(TMeshDrawPath::MaterialRuns);
        SetProgramLogger(nullptr);
        TGLTest::TearDown();
    }
    static void Clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
    static void CallerColour(float r, float g, float b) {
        const GLfloat c[4] = {r, g, b, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    }
    TRGBA At(float x, float y) const {
        return GL->Pixel(static_cast<int>(320 + x * 320), static_cast<int>(240 + y * 320));
    }
};

} // namespace

// A triangle listed in the file counter-clockwise as the viewer sees it is drawn clockwise:
// with clockwise front faces and back faces culled, it shows and the other listing does not.
TEST_F(MeshGLTest, TrianglesAreDrawnInReverseOrder) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    CallerColour(1, 0, 0);
    const std::string corners = Vertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}});
    const struct {
        const char* Name;
        std::string File;
        bool Shows;
    } cases[] = {
        {"counter-clockwise in the file", File(Object("T", corners + Faces({{0, 1, 2}}))), true},
        {"clockwise in the file", File(Object("T", corners + Faces({{0, 2, 1}}))), false},
    };
    for (const TMeshDrawPath path : Paths) {
        SetMeshDrawPath(path);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << PathName(path));
            Clear();
            Load3DS(c.File).DrawModel();
            EXPECT_EQ(At(0, -0.2f), c.Shows ? (TRGBA{255, 0, 0, 255}) : (TRGBA{0, 0, 0, 255}));
        }
    }
}

// A mesh without material groups changes no material state: it shows the caller's colour.
TEST_F(MeshGLTest, AMeshWithoutGroupsTakesTheCallersColour) {
    const TAll3DSMesh model =
        Load3DS(File(Material("Unused", ColourBytes(0xA010, 255, 255, 255)) +
                     Object("T", Vertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}) +
                                     Faces({{0, 1, 2}}))));
    CallerColour(0.2f, 0.8f, 0.4f);
    model.DrawModel();
    EXPECT_TRUE(NearColour(At(0, -0.2f), {51, 204, 102, 255})) << At(0, -0.2f);
}

namespace {

// A square from (-0.5, -0.5) to (0.5, 0.5) on material "Paint", showing its whole texture.
std::string PaintedSquare(const std::string& paint) {
    return File(
        Material("Paint", paint) +
        Object("Square",
               Vertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}) +
                   TexCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                   Faces({{0, 1, 2}, {0, 2, 3}}, Group("Paint", {0, 1}))));
}

std::string ReadText(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

} // namespace

// The material's colour tints its texture, which the preload took from the package; a map
// the package does not hold leaves the material untextured. Either way the preload logs
// each textured material.
TEST_F(MeshGLTest, MaterialColourAndTextureReachThePixels) {
    TTempDir dir;
    SetProgramLogger(TLogger::Open(dir / "engine"));
    TDataFile package(dir / "game.vrw");
    // Left half white, right half red.
    TMemoryStream image(BitmapBytes(8, 8, [](int x, int) {
        return x < 4 ? TRGB{255, 255, 255} : TRGB{255, 0, 0};
    }));
    package.WriteEntry("textures", "paint.bmp", image);

    // Colours in the usual order leave only the specular flag: diffuse stands in for ambient.
    const std::string colours = ColourBytes(0xA010, 0, 0, 255) + ColourBytes(0xA020, 128, 255, 64) +
                                ColourBytes(0xA030, 0, 0, 0);
    const struct {
        const char* Map;
        TRGBA Left, Right;
        bool Textured;
    } cases[] = {
        {"PAINT.BMP", {128, 254, 64, 255}, {128, 0, 0, 255}, true},
        {"missing.bmp", {128, 254, 64, 255}, {128, 254, 64, 255}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Map);
        TAll3DSMesh model = Load3DS(PaintedSquare(colours + TextureMap(c.Map)));
        model.Name = "square.3ds";
        PreloadMaterials(model, package);
        const uint32_t id = model.Materials[1].TextureId;
        EXPECT_EQ(id != 0, c.Textured);
        Clear();
        model.DrawModel();
        EXPECT_TRUE(NearColour(At(-0.25f, 0), c.Left)) << At(-0.25f, 0);
        EXPECT_TRUE(NearColour(At(0.25f, 0), c.Right)) << At(0.25f, 0);
        const std::string log = ReadText(dir / "engine.log");
        for (const std::string& line : std::vector<std::string>{
                 "MSG : start IN : preloadtextures\r\n",
                 "MSG : LOADING MATERIALS for meshSquare IN :  vrender\r\n",
                 "MSG : material name: Paint IN :  vrender\r\n",
                 "MSG : material filename: " + std::string(c.Map) + " IN :  vrender\r\n",
                 "MSG : material texid: " + std::to_string(id) + " IN :  vrender\r\n",
                 "MSG : material hastexturemap: true IN :  vrender\r\nSTATUS INFO : @ ",
                 "MSG : end IN : preloadtextures\r\n"})
            EXPECT_THAT(log, testing::HasSubstr(line));
    }
}

// Material state goes out where a triangle's material differs from the one before it, not
// for every triangle; the reference sends one primitive per triangle, the faster path one
// draw per run.
TEST_F(MeshGLTest, AdjacentFacesOfOneMaterialSendItOnce) {
    const std::string fan =
        Vertices({{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    const TAll3DSMesh model = Load3DS(
        File(Material("A") + Material("B") +
             Object("Fan", fan + Faces({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {0, 1, 3}},
                                       Group("A", {0, 1, 4}) + Group("B", {2, 3})))));
    const struct {
        TMeshDrawPath Path;
        int Begin, Draws;
    } cases[] = {{TMeshDrawPath::PerTriangle, 5, 0}, {TMeshDrawPath::MaterialRuns, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(PathName(c.Path));
        SetMeshDrawPath(c.Path);
        Calls = {};
        model.DrawModel();
        EXPECT_EQ(Calls.Shininess, 3) << "A A B B A: three runs";
        EXPECT_EQ(Calls.Begin, c.Begin);
        EXPECT_EQ(Calls.Draws, c.Draws);
    }
}

// A vertex bound to a bone is drawn where the bone's keys put it at the frame shown.
TEST_F(MeshGLTest, AnAnimatedVertexMovesWithItsBone) {
    const std::string text =
        "Frames: 2\nFrame: 0\nMeshes: 1\n\"Tri\" 0 -1\n3\n0 -0.2 -0.2 0 0 0 0\n"
        "0 0.2 -0.2 0 0 0 0\n0 0 0.2 0 0 0 0\n1\n0 0 1\n1\n0 0 1 2 0 0 0 1\nMaterials: 0\n"
        "Bones: 1\n\"Slider\"\n\"\"\n0 0 0 0 0 0 0\n2\n1 -0.5 0 0\n2 0.5 0 0\n1\n1 0 0 0\n"
        "GroupComments: 0\n";
    TAll3DSMesh model = LoadMilkShape(text);
    CallerColour(0, 1, 0);
    const TRGBA green = {0, 255, 0, 255}, black = {0, 0, 0, 255};
    for (const TMeshDrawPath path : Paths) {
        SCOPED_TRACE(PathName(path));
        SetMeshDrawPath(path);
        model.CurrentFrame = 0;
        for (const float x : {-0.5f, 0.5f}) {
            Clear();
            model.AdvanceAnimation();
            model.DrawModel();
            EXPECT_EQ(At(x, -0.1f), green) << "frame " << model.CurrentFrame;
            EXPECT_EQ(At(-x, -0.1f), black) << "frame " << model.CurrentFrame;
        }
    }
}

namespace {

// A roof of two slopes whose ridge vertices take the normal of each slope in turn.
const char* Roof = "Meshes: 1\n\"Roof\" 0 -1\n6\n0 -1 0 -1 0 0 -1\n0 -1 0 1 0 1 -1\n"
                   "0 0 0.6 1 0.5 1 -1\n0 0 0.6 -1 0.5 0 -1\n0 1 0 1 1 1 -1\n0 1 0 -1 1 0 -1\n"
                   "2\n-0.5 0.8 0\n0.5 0.8 0\n4\n0 0 1 2 0 0 0 1\n0 0 2 3 0 0 0 1\n"
                   "0 3 2 4 1 1 1 1\n0 3 4 5 1 1 1 1\nMaterials: 0\nBones: 0\n\n";

// A scene with everything drawing can meet: the crate (two materials, a texture), the sign
// (skinned, mid-swing), and meshes without materials (one with a normal per corner), lit by a
// light, in perspective.
void DrawTestScene(const TAll3DSMesh& crate, const TAll3DSMesh& sign, const TAll3DSMesh& plain) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.4, 0.4, -0.3, 0.3, 1, 30);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHT0);
    const GLfloat grey[4] = {0.2f, 0.2f, 0.2f, 1}, from[4] = {1, 2, 3, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey);
    glLightfv(GL_LIGHT0, GL_POSITION, from);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(-1.2f, -0.3f, -6);
    glRotatef(30, 1, 1, 0);
    crate.DrawModel();
    glLoadIdentity();
    glTranslatef(1.3f, 0, -7);
    glRotatef(-25, 0, 1, 0);
    sign.DrawModel();
    // Drawn with whatever the sign's last material left.
    glTranslatef(-1, -1.8f, 1);
    glRotatef(70, 1, 0, 0);
    plain.DrawModel();
    static const TAll3DSMesh roof = LoadMilkShape(Roof);
    glLoadIdentity();
    glTranslatef(0, 1, -5);
    glRotatef(20, 1, 0, 0);
    roof.DrawModel();
}

std::vector<uint8_t> ReadPixels() {
    std::vector<uint8_t> pixels(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace

TEST_F(MeshGLTest, BothPathsGiveTheSamePixelsAndHits) {
    TTempDir dir;
    TDataFile package(dir / "game.vrw");
    TMemoryStream crateImage(BitmapBytes(16, 16, Checker({200, 150, 60}, {90, 60, 20}, 4)));
    TMemoryStream signImage(BitmapBytes(16, 8, Checker({240, 240, 240}, {30, 30, 30}, 2)));
    package.WriteEntry("textures", "crate.bmp", crateImage);
    package.WriteEntry("textures", "sign.bmp", signImage);
    const std::vector<uint8_t> crateBytes = Encode3ds(CrateModel("crate.bmp"));
    TAll3DSMesh crate = Load3DS(std::string(crateBytes.begin(), crateBytes.end()));
    TAll3DSMesh sign = LoadMilkShape(EncodeMilkShape(SignModel("sign.bmp")));
    PreloadMaterials(crate, package);
    PreloadMaterials(sign, package);
    TAll3DSMesh plain = crate;
    plain.Meshes[0].MaterialNames = {""};
    sign.CurrentFrame = 40;
    sign.AdvanceAnimation();

    std::vector<uint8_t> pictures[2];
    std::vector<GLuint> hits[2];
    for (int p = 0; p < 2; ++p) {
        SetMeshDrawPath(Paths[p]);
        DrawTestScene(crate, sign, plain);
        pictures[p] = ReadPixels();
        // Picking draws the same way in selection mode, with a pick region over the sign.
        std::vector<GLuint> buffer(64);
        glSelectBuffer(64, buffer.data());
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(7);
        DrawTestScene(crate, sign, plain);
        buffer.resize(static_cast<size_t>(glRenderMode(GL_RENDER)) * 4);
        hits[p] = buffer;
    }
    const auto lit =
        std::count_if(pictures[0].begin(), pictures[0].end(), [](uint8_t b) { return b > 0; });
    EXPECT_GT(lit, 640 * 480 / 4) << "the scene covers the picture";
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the two paths draw different pixels";
    EXPECT_FALSE(hits[0].empty());
    EXPECT_EQ(hits[0], hits[1]);
}
