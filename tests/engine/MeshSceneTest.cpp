// Mesh items in a started game: one cached model per entry, an animation step per drawing,
// the material preload in the log, the box for culling, collision and the editor's outline,
// and models that are missing or damaged.
#include "engine/vengine.h"
#include "engine/vengineAssets.h"
#include "log/Logger.h"
#include "tests/assets/MeshBytes.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/engine/StartedGame.h"
#include "tests/support/ImageBytes.h"
#include "tools/gen/MeshWriter.h"
#include "tools/gen/Models.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace meshbytes;
using testing::HasSubstr;

namespace {

std::string Mesh(const std::string& entry, const std::string& extra = {}) {
    return "<meshname>" + entry + "</meshname>" + extra;
}

const std::string Collideable = "<collideable>1</collideable>";
const std::string Walkable = "<collideable>1</collideable><walkable>1</walkable>";

std::string Crate3ds() {
    const std::vector<uint8_t> bytes = Encode3ds(CrateModel("crate.bmp"));
    return std::string(bytes.begin(), bytes.end());
}

// A red floor (its box reaching the origin on x and z) with no material: the item's colour
// shows.
std::string Tile3ds() {
    return File(Object("Tile", Vertices({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}) +
                                   Faces({{0, 1, 2}, {0, 2, 3}})));
}

class MeshSceneTest : public TStartedGameTest {
protected:
    void SetUp() override {
        TStartedGameTest::SetUp();
        if (IsSkipped()) return;
        SetProgramLogger(TLogger::Open(Dir / "engine"));
        Package.Set("3ds", "crate.3ds", Crate3ds());
        Package.Set("3ds", "sign.txt", EncodeMilkShape(SignModel("sign.bmp")));
        Package.Set("textures", "crate.bmp",
                    BitmapBytes(8, 8, Checker({200, 150, 60}, {90, 60, 20}, 2)));
        Package.Set("textures", "sign.bmp",
                    BitmapBytes(8, 4, Checker({240, 240, 240}, {30, 30, 30})));
    }
    void TearDown() override {
        TStartedGameTest::TearDown();
        SetProgramLogger(nullptr);
    }
    std::string LogText() const {
        std::stringstream s;
        s << std::ifstream(Dir / "engine.log").rdbuf();
        return s.str();
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

} // namespace

TEST_F(MeshSceneTest, ItemsNamingOneEntryShareItsModelAndEachDrawingAdvancesIt) {
    Start(ItemXml(1, "Mesh3ds", 0, 2, -8, Mesh("sign.txt")) +
          ItemXml(2, "Mesh3ds", 3, 2, -8, Mesh("SIGN.TXT")) +
          ItemXml(3, "Mesh3ds", -3, 1, -8, Mesh("crate.3ds", Triple("scale", 2, 1, 0))) +
          ItemXml(4, "Mesh3ds", 0, 2, 50, Mesh("sign.txt"))); // behind the eye
    ASSERT_EQ(WorldState.Meshes.size(), 2u) << "one model per entry, letter case aside";
    TAll3DSMesh* sign = CachedMesh("sign.txt");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(CachedMesh("Sign.Txt"), sign);
    EXPECT_EQ(sign->Name, "sign.txt");
    EXPECT_NE(sign->Materials[1].TextureId, 0u) << "the preload loaded the board's texture";
    // The crate's box is 2.06 x 2 x 2.06; its scale stretches x (a zero counts as 1).
    const ItemBounds& crate = WorldState.Bounds[2];
    EXPECT_FLOAT_EQ(crate.SizeX, 2.06f * 2);
    EXPECT_FLOAT_EQ(crate.SizeY, 2.0f);
    EXPECT_FLOAT_EQ(crate.SizeZ, 2.06f);
    EXPECT_FLOAT_EQ(crate.Radius, 4.12f);

    // Frame 1 in the file; two items in view draw the sign twice a frame.
    EXPECT_EQ(sign->CurrentFrame, 1);
    Frames(1);
    EXPECT_EQ(sign->CurrentFrame, 3);
    Frames(1);
    EXPECT_EQ(sign->CurrentFrame, 5);

    const std::string log = LogText();
    EXPECT_EQ(Count(log, "MSG : start IN : preloadtextures\r\n"), 2);
    EXPECT_THAT(log, HasSubstr("MSG : LOADING MATERIALS for meshCrate IN :  vrender\r\n"));
    EXPECT_THAT(log, HasSubstr("MSG : LOADING MATERIALS for meshFrame IN :  vrender\r\n"));
    EXPECT_THAT(log, HasSubstr("MSG : material filename: sign.bmp IN :  vrender\r\n"));
    EXPECT_EQ(Count(log, "MSG : material hastexturemap: true IN :  vrender\r\n"), 2)
        << "one per textured material";
    // The cache outlives the scene and goes with the game.
    FreeGame();
    EXPECT_TRUE(WorldState.Meshes.empty());
}

// A model that is missing or damaged is tried once, logged once, and its items are neither
// drawn nor in the way; the game goes on.
TEST_F(MeshSceneTest, AMissingOrDamagedModelIsLoggedOnceAndLeftOut) {
    Package.Set("3ds", "broken.3ds", File(Chunk(0x4000, Str("A"), 3)));
    Package.Set("3ds", "broken.txt", "Meshes: 1\n\"A\" 0 -1\n9\n");
    const std::string red = Glowing({255, 0, 0});
    Start(ItemXml(1, "Mesh3ds", 0, 2, 0, Mesh("broken.3ds", Collideable + red)) +
              ItemXml(2, "Mesh3ds", 0, 2, 0, Mesh("broken.3ds", Collideable + red)) +
              ItemXml(3, "Mesh3ds", 0, 2, 0, Mesh("broken.txt", Collideable + red)) +
              ItemXml(4, "Mesh3ds", 0, 2, 0, Mesh("missing.3ds", Collideable + red)),
          0, 2, 2.5f);
    EXPECT_EQ(WorldState.Meshes.size(), 3u);
    EXPECT_EQ(CachedMesh("broken.3ds"), nullptr);
    Frames(10, 0.2f);
    EXPECT_LT(Eye().Z, 1.0f) << "walked through where the items stand";
    EXPECT_EQ(GL->CountPixels([](const TRGBA& c) { return c.R > 200 && c.G < 50; }), 0);
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "MSG : mesh \"broken.3ds\" not loaded: chunk 0x4000 at offset 22 has the "
                         "length 3, less than its own header IN : init\r\n"),
              1);
    EXPECT_EQ(Count(log, "MSG : mesh \"broken.txt\" not loaded: line 3: mesh \"A\"'s vertices: 9 "
                         "do not fit into the 0 lines left IN : init\r\n"),
              1);
    EXPECT_EQ(Count(log, "MSG : entry \"3ds/missing.3ds\" named by world/object[3] is missing"), 1)
        << log;
}

// The player meets a mesh item's box, unscaled, grown by the clearance like any item's.
TEST_F(MeshSceneTest, AMeshItemStopsThePlayerAtItsBox) {
    const std::string floor = ItemXml(
        1, "Plane", 0, 0, -5, Walkable + Triple("rotate", -90, 0, 0) + Triple("scale", 40, 40, 0));
    // Strings, not pointers: a pointer into a temporary would dangle once the list is made.
    for (const std::string& scale : {std::string(), Triple("scale", 3, 3, 3)}) {
        SCOPED_TRACE(scale);
        // Looking down: only items in view collide.
        Start(floor + ItemXml(2, "Mesh3ds", 0, 1, -6, Mesh("crate.3ds", Collideable + scale)), 0,
              3.8f, 0, -25);
        Frames(40, 0.2f);
        // The crate reaches 1.03 towards the player, the contact zone 1.7 further.
        EXPECT_GT(Eye().Z, -6 + 1.03f + 1.7f);
        EXPECT_LT(Eye().Z, -6 + 1.03f + 1.7f + 0.25f);
        FreeGame();
    }
}

// A mesh without materials shows the item's colour, untextured, whatever the item drawn
// before it left.
TEST_F(MeshSceneTest, AMeshWithoutMaterialsShowsTheItemsColour) {
    Package.Set("3ds", "tile.3ds", Tile3ds());
    Package.Set("textures", "green.bmp", BitmapBytes(2, 2, Checker({0, 255, 0}, {0, 255, 0})));
    const std::string textured =
        Glowing({255, 255, 255}) + "<texture><bitmap>green.bmp</bitmap></texture>";
    Start(ItemXml(1, "Cube", -3, 0, -12, textured) +
              ItemXml(2, "Mesh3ds", 0, 0, -10, Mesh("tile.3ds", Glowing({255, 0, 0}))),
          0, 3, 0, -30);
    Frames(1);
    EXPECT_GT(GL->CountPixels([](const TRGBA& c) { return c.R > 200 && c.G < 60 && c.B < 60; }),
              1000)
        << "the tile in its item's colour";
    EXPECT_GT(GL->CountPixels([](const TRGBA& c) { return c.G > 200 && c.R < 60; }), 100)
        << "the textured cube drawn before it";
}

// In the editor's view a mesh item shows its box as lines: here a small triangle in one
// corner of a box that reaches to the model's origin.
TEST_F(MeshSceneTest, TheEditorViewOutlinesTheModelsBox) {
    Package.Set("3ds", "corner.3ds",
                File(Object("Corner", Vertices({{1.8f, 0, 1.8f}, {2, 0, 1.8f}, {2, 0, 2}}) +
                                          Faces({{0, 1, 2}}))));
    Start(ItemXml(1, "Mesh3ds", 0, 0, -10, Mesh("corner.3ds", Glowing({255, 0, 0}))), 0, 3, 0, -30);
    // Where the middle of each side of the box shows, from the eye's matrices.
    auto redNear = [&](float x, float z) {
        GLdouble model[16], projection[16], wx, wy, wz;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(x, 0, z, model, projection, viewport, &wx, &wy, &wz);
        bool red = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const TRGBA c = GL->Pixel(static_cast<int>(wx) + dx, static_cast<int>(wy) + dy);
                red = red || (c.R > 200 && c.G < 60);
            }
        return red;
    };
    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "editor" : "player");
        WorldState.EditorViewMode = editor;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        WorldState.Camera->Apply();
        DrawScene();
        for (const auto& [x, z] :
             {std::pair{1.0f, -10.0f}, {1.0f, -8.0f}, {0.0f, -9.0f}, {2.0f, -9.0f}})
            EXPECT_EQ(redNear(x, z), editor) << x << ", " << z;
        EXPECT_TRUE(redNear(1.93f, -8.07f)) << "the triangle itself";
    }
}
