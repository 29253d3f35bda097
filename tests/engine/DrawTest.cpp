#include "engine/vengine.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <cstdlib>
#include <gmock/gmock.h>

namespace {

const TRGBA Background = {0, 0, 0, 255};
const TRGBA Red = {255, 0, 0, 255};

// Lighting on with no light enabled: what shows is the emission plus the global ambient
// (0.2) times the material's ambient, so colours can be predicted exactly.
void PlainLighting() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
}

// One unit of the scene is 320 pixels; the origin is the middle of the picture.
class PrimitiveTest : public TGLTest {
protected:
    void SetUp() override {
        TGLTest::SetUp();
        if (IsSkipped()) return;
        UnitOrthoView();
        PlainLighting();
        BuildCircleTable();
    }
    static int X(float sceneX) { return static_cast<int>(320 + sceneX * 320); }
    static int Y(float sceneY) { return static_cast<int>(240 + sceneY * 320); }
};

struct TSpot {
    float X, Y;
    bool Covered;
};

struct TShapeCase {
    const char* Name;
    void (*Draw)();
    std::vector<TSpot> Spots;
};

} // namespace

// Seen from the front (looking along -z), each unit primitive shows its own outline.
TEST_F(PrimitiveTest, OutlinesSeenFromTheFront) {
    const TShapeCase cases[] = {
        {"plane is a square",
         DrawPlane,
         {{0, 0, true}, {-0.47f, -0.47f, true}, {-0.47f, 0.47f, true}, {-0.53f, 0, false}}},
        {"cube is a square",
         DrawCube,
         {{0, 0, true}, {0.47f, 0.47f, true}, {0.47f, -0.47f, true}, {0, 0.53f, false}}},
        {"pyramid is a triangle with its apex up",
         DrawPyramid,
         {{0, 0, true},
          {-0.4f, -0.45f, true},
          {0, 0.4f, true},
          {-0.47f, 0.47f, false},
          {0.3f, 0.3f, false}}},
        {"cylinder along z is a disc",
         DrawCylinder,
         {{0, 0, true},
          {0, 0.47f, true},
          {0.47f, 0, true},
          {-0.47f, -0.47f, false},
          {0.4f, 0.4f, false}}},
    };
    UseWorld(ItemXml(1, "Cube", 0, 0, 0, Glowing({255, 0, 0})));
    for (const TShapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        c.Draw();
        for (const TSpot& spot : c.Spots) {
            SCOPED_TRACE(testing::Message() << "at (" << spot.X << ", " << spot.Y << ")");
            EXPECT_EQ(GL->Pixel(X(spot.X), Y(spot.Y)), spot.Covered ? Red : Background);
        }
    }
}

struct TFaceCase {
    const char* Name;
    void (*Draw)();
    float Angle;
    char Axis;
    std::vector<std::array<float, 2>> Spots;
};

// Everything behind z = 0.4 is clipped away, so only a face turned towards the eye can cover
// the spots: each face of each primitive must be there.
TEST_F(PrimitiveTest, EveryFaceIsThere) {
    const TFaceCase cases[] = {
        {"cube +z", DrawCube, 0, 'y', {{0, 0}, {0.4f, 0.4f}}},
        {"cube -z", DrawCube, 180, 'y', {{0, 0}, {0.4f, 0.4f}}},
        {"cube -x", DrawCube, 90, 'y', {{0, 0}, {0.4f, 0.4f}}},
        {"cube +x", DrawCube, -90, 'y', {{0, 0}, {0.4f, 0.4f}}},
        {"cube +y", DrawCube, 90, 'x', {{0, 0}, {0.4f, 0.4f}}},
        {"cube -y", DrawCube, -90, 'x', {{0, 0}, {0.4f, 0.4f}}},
        {"pyramid front side", DrawPyramid, 0, 'y', {{0, -0.47f}}},
        {"pyramid back side", DrawPyramid, 180, 'y', {{0, -0.47f}}},
        {"pyramid left side", DrawPyramid, 90, 'y', {{0, -0.47f}}},
        {"pyramid right side", DrawPyramid, -90, 'y', {{0, -0.47f}}},
        {"pyramid base", DrawPyramid, -90, 'x', {{0, 0}, {0.4f, 0.4f}}},
        {"cylinder cap +z", DrawCylinder, 0, 'y', {{0, 0}, {0.3f, 0.3f}}},
        {"cylinder cap -z", DrawCylinder, 180, 'y', {{0, 0}, {0.3f, 0.3f}}},
        {"cylinder side", DrawCylinder, 90, 'y', {{0, 0}, {0.4f, 0}}},
        {"cylinder side turned", DrawCylinder, 90, 'x', {{0, 0}, {0, 0.4f}}},
    };
    UseWorld(ItemXml(1, "Cube", 0, 0, 0, Glowing({255, 0, 0})));
    const GLdouble keepFront[4] = {0, 0, 1, -0.4};
    glClipPlane(GL_CLIP_PLANE0, keepFront);
    glEnable(GL_CLIP_PLANE0);
    for (const TFaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glRotatef(c.Angle, c.Axis == 'x' ? 1.0f : 0.0f, c.Axis == 'y' ? 1.0f : 0.0f, 0.0f);
        c.Draw();
        for (const auto& spot : c.Spots)
            EXPECT_EQ(GL->Pixel(X(spot[0]), Y(spot[1])), Red) << spot[0] << ", " << spot[1];
    }
    glDisable(GL_CLIP_PLANE0);
    GLint frontFace = 0;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    EXPECT_EQ(frontFace, GL_CW) << "the cube restores clockwise front faces";
}

struct TMaterialCase {
    const char* Name;
    std::string Color;
    TRGBA Expected;
};

TEST_F(PrimitiveTest, MaterialComesFromTheItemsColour) {
    const TMaterialCase cases[] = {
        {"no colour is a white material", "", {51, 51, 51, 255}},
        {"emission shows as it is", Glowing({0, 0, 255}), {0, 0, 255, 255}},
        {"ambient is lit by the global ambient",
         ColorXml({255, 0, 255}, {0, 0, 0}, {0, 0, 0}),
         {51, 0, 51, 255}},
        {"diffuse alpha blends with what is behind", Glowing({0, 255, 0}, "128"), {0, 128, 0, 255}},
    };
    for (const TMaterialCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UseWorld(ItemXml(1, "Plane", 0, 0, 0, c.Color));
        WorldState.CurrentItem = 0;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawPlane();
        const TRGBA pixel = GL->Pixel(320, 240);
        EXPECT_TRUE(NearColour(pixel, c.Expected)) << pixel << " expected " << c.Expected;
    }
}

// Texture coordinates are the vertex x and y times the texture scale, repeated: a 2 by 2
// checker shows one column per half unit of s.
TEST_F(PrimitiveTest, TextureCoordinatesFollowPositionAndScale) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    UseWorld(ItemXml(1, "Plane", 0, 0, 0, Glowing({255, 255, 255})));
    WorldState.CurrentItem = 0;
    WorldState.CurrentTexture = static_cast<int32_t>(texture);

    const TRGBA blue = {0, 0, 255, 255};
    struct TCase {
        float S;
        std::vector<std::pair<float, TRGBA>> Columns; // scene x at y = 0.1, colour
    } cases[] = {
        {1, {{-0.25f, blue}, {0.25f, Red}}},
        {2, {{-0.375f, Red}, {-0.125f, blue}, {0.125f, Red}, {0.375f, blue}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.S);
        WorldState.TextureScale = {c.S, 1, 1};
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawPlane();
        for (const auto& [x, colour] : c.Columns) EXPECT_EQ(GL->Pixel(X(x), Y(0.1f)), colour) << x;
    }
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    WorldState.CurrentTexture = 0;
    DrawPlane();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "untextured items switch texturing off";
    glDeleteTextures(1, &texture);
}

namespace {

// The runtime's camera at the origin looking along -z, as StartGame places it.
class SceneTest : public TGLTest {
protected:
    void SetUp() override {
        TGLTest::SetUp();
        if (IsSkipped()) return;
        PlainLighting();
        BuildCircleTable();
        WorldState.Camera = std::make_unique<TFirstPersonCamera>();
        WorldState.Camera->ViewVolume().ViewportWidth = 640;
        WorldState.Camera->ViewVolume().ViewportHeight = 480;
        WorldState.Camera->ViewVolume().FarDistance = 175;
        WorldState.Frustum = std::make_unique<TFrustum>();
        WorldState.GameDescription = "A test game";
    }
    // Builds the scene and draws it once.
    void Draw(const std::string& items) {
        UseWorld(items);
        InitTexturesAndObjects();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        WorldState.Camera->Apply();
        DrawScene();
    }
    // The window pixel of a scene point at depth 10 straight ahead (x, y scene units).
    TRGBA At(float x, float y) {
        const float perUnit = 240.0f / (10.0f * 0.26794919f); // tan 15 degrees
        return GL->Pixel(static_cast<int>(320 + x * perUnit), static_cast<int>(240 + y * perUnit));
    }
};

} // namespace

TEST_F(SceneTest, OnlyVisibleItemsInViewAreDrawnAndCounted) {
    Draw(ItemXml(1, "Cube", 0, 0, -10, Glowing({255, 0, 0})) +
         ItemXml(2, "Cube", 0, 0, 10, Glowing({0, 255, 0})) +   // behind the eye
         ItemXml(3, "Cube", 0, 0, -300, Glowing({0, 255, 0})) + // beyond the far plane
         ItemXml(4, "Cube", 2, 0, -10, Glowing({0, 255, 0}) + "<visible>false</visible>") +
         ItemXml(5, "Cube", -2, 0, -10, Glowing({0, 0, 255}) + "<visible>0</visible>") +
         ItemXml(6, "Trigger", 0, 2, -10, Glowing({0, 255, 0})) + // counted, never shown
         ItemXml(7, "light", 0, 0, -10));
    EXPECT_EQ(WorldState.ObjectsDrawnText, "3 Objects drawn.");
    EXPECT_EQ(At(0, 0), Red);
    EXPECT_EQ(At(2, 0), Background) << "hidden";
    EXPECT_EQ(At(-2, 0), (TRGBA{0, 0, 255, 255})) << "only \"false\" hides";
    EXPECT_EQ(At(0, 2), Background) << "trigger";
    EXPECT_EQ(WorldState.StatusText, "A test game");
}

// A big item whose centre is out of view still reaches into it: culling takes the item's
// radius from its scale.
TEST_F(SceneTest, CullingUsesTheItemsRadius) {
    Draw(ItemXml(1, "Plane", 30, 0, -10.5f, Glowing({255, 0, 0}) + Triple("scale", 100, 2, 0)));
    EXPECT_EQ(WorldState.ObjectsDrawnText, "1 Objects drawn.");
    EXPECT_EQ(At(0, 0), Red);
    Draw(ItemXml(1, "Plane", 30, 0, -10.5f, Glowing({255, 0, 0})));
    EXPECT_EQ(WorldState.ObjectsDrawnText, "0 Objects drawn.");
}

TEST_F(SceneTest, StatusTextWaitsForSomethingToBeDrawn) {
    WorldState.StatusText = "LOADING PLEASE WAIT...";
    Draw(ItemXml(1, "Cube", 0, 0, 10));
    EXPECT_EQ(WorldState.StatusText, "LOADING PLEASE WAIT...");
    EXPECT_EQ(WorldState.ObjectsDrawnText, "0 Objects drawn.");
}

// The world document is the live store: whatever the node API changes between two frames
// (as events and the editor do) shows in the second one, with nothing else told.
TEST_F(SceneTest, ChangesThroughTheNodeApiShowInTheNextFrame) {
    const TRGBA green = {0, 255, 0, 255};
    Draw(ItemXml(1, "Cube", 0, 0, -10, Glowing({255, 0, 0})) +
         ItemXml(2, "Cube", 2, 0, -10, Glowing({0, 255, 0})) +
         ItemXml(3, "Cube", -2, 0, -10, Glowing({0, 0, 255})));
    ASSERT_EQ(At(0, 0), Red);
    ASSERT_EQ(At(2, 0), green);
    auto redraw = [] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        WorldState.Camera->Apply();
        DrawScene();
    };
    TXMLNode& world = *WorldState.World;
    world.ChildAt(0)->SetChildValue("visible", "false");
    world.ChildAt(1)->FindPath("position/y")->Value = "2";
    world.ChildAt(2)->FindPath("color/emission/red")->Value = "255";
    redraw();
    EXPECT_EQ(At(0, 0), Background) << "hidden";
    EXPECT_EQ(At(2, 0), Background) << "moved away";
    EXPECT_EQ(At(2, 2), green) << "moved here";
    EXPECT_EQ(At(-2, 0), (TRGBA{255, 0, 255, 255})) << "recoloured";
    EXPECT_EQ(WorldState.ObjectsDrawnText, "2 Objects drawn.");

    TXMLNode& first = *world.ChildAt(0);
    first.DeleteChild(first.FindChild("visible"));
    redraw();
    EXPECT_EQ(At(0, 0), Red) << "shown again";
}

// A value that an edit made unreadable stops the frame with the element's name, as reading
// the document there always did.
TEST_F(SceneTest, AValueMadeUnreadableBetweenFramesIsReportedByName) {
    Draw(ItemXml(1, "Cube", 0, 0, -10, Glowing({255, 0, 0})));
    WorldState.World->ChildAt(0)->FindPath("position/y")->Value = "up";
    try {
        DrawScene();
        FAIL() << "no error";
    } catch (const EGameDataError& e) {
        EXPECT_NE(std::string(e.what()).find("world/object[0]/position/y"), std::string::npos)
            << e.what();
    }
}

struct TTransformCase {
    const char* Name;
    std::string Extra;
    std::vector<std::pair<std::array<float, 2>, bool>> Spots; // scene x, y at depth 10: covered
};

// A bar 3 long and 0.4 thick, placed at (0, 0, -10).
TEST_F(SceneTest, PlacementRotatesZThenXThenYThenScales) {
    const std::string bar = Triple("scale", 3, 0.4f, 0.4f);
    const TTransformCase cases[] = {
        {"unrotated bar lies along x", bar, {{{1.2f, 0}, true}, {{0, 1.2f}, false}}},
        {"z quarter stands it up",
         Triple("rotate", 0, 0, 90) + bar,
         {{{1.2f, 0}, false}, {{0, 1.2f}, true}}},
        // z first, then y: the y turn points the bar at the eye, the z turn then does nothing
        // visible. The other order would stand it up.
        // GL applies the calls' rotations to the item in reverse: y first, then x, then z.
        // A y quarter points the bar at the eye and z cannot stand it up again; the other
        // order would stand it up.
        {"z and y point it at the eye",
         Triple("rotate", 0, 90, 90) + bar,
         {{{1.2f, 0}, false}, {{0, 1.2f}, false}, {{0, 0}, true}}},
        // An x quarter leaves a bar along x alone and z then stands it up; the other order
        // would point it at the eye.
        {"z and x stand it up",
         Triple("rotate", 90, 0, 90) + bar,
         {{{1.2f, 0}, false}, {{0, 1.2f}, true}}},
        {"zero scale components count as 1",
         Triple("scale", 0, 0, 0),
         {{{0.45f, 0.45f}, true}, {{0.6f, 0}, false}}},
        {"negative scale is applied as it is",
         Triple("scale", -2, 1, 1),
         {{{0.9f, 0}, true}, {{-0.9f, 0}, true}, {{0, 0.6f}, false}}},
    };
    for (const TTransformCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Draw(ItemXml(1, "Cube", 0, 0, -10, Glowing({255, 0, 0}) + c.Extra));
        for (const auto& [spot, covered] : c.Spots) {
            SCOPED_TRACE(testing::Message() << "at (" << spot[0] << ", " << spot[1] << ")");
            EXPECT_EQ(At(spot[0], spot[1]), covered ? Red : Background);
        }
    }
}

// A half-transparent red plane listed before an opaque blue one behind it: the opaque item
// is drawn first, so the red blends over blue instead of hiding it from the depth test.
TEST_F(SceneTest, TransparentItemsBlendOverOpaqueOnes) {
    Draw(ItemXml(1, "Plane", 0, 0, -8, Glowing({255, 0, 0}, "128")) +
         ItemXml(2, "Plane", 0, 0, -12, Glowing({0, 0, 255})));
    const TRGBA pixel = At(0, 0);
    EXPECT_TRUE(NearColour(pixel, {128, 0, 127, 255})) << pixel;
}

namespace {

class SceneSetupTest : public testing::Test {
protected:
    void SetUp() override { ResetWorldState(); }
    void TearDown() override { ResetWorldState(); }
};

const std::string Opaque = Glowing({255, 0, 0});
const std::string SeeThrough = Glowing({255, 0, 0}, "254");

struct TOrderCase {
    const char* Name;
    std::vector<std::string> Colours; // one item each
    std::vector<int32_t> Order;
};

} // namespace

TEST_F(SceneSetupTest, DrawOrderPutsTransparentItemsLastInReverse) {
    const TOrderCase cases[] = {
        {"all opaque keep document order", {Opaque, "", Opaque}, {0, 1, 2}},
        {"transparent ones go last, reversed",
         {SeeThrough, Opaque, SeeThrough, Opaque},
         {1, 3, 2, 0}},
        {"only transparent items are drawn in reverse",
         {SeeThrough, SeeThrough, SeeThrough},
         {2, 1, 0}},
        {"alpha 255 is opaque, anything else is not",
         {Glowing({1, 2, 3}, "255"), Glowing({1, 2, 3}, "0255")},
         {0, 1}},
        {"empty world", {}, {}},
    };
    for (const TOrderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string items;
        for (size_t i = 0; i < c.Colours.size(); ++i)
            items += ItemXml(static_cast<int>(i + 1), "Cube", 0, 0, 0, c.Colours[i]);
        UseWorld(items);
        InitTexturesAndObjects();
        EXPECT_EQ(WorldState.DrawOrder, c.Order);
    }
}

struct TBoundsCase {
    const char* Name;
    std::string Type;
    std::string Extra;
    ItemBounds Expected;
};

TEST_F(SceneSetupTest, BoundsFollowTypeAndScale) {
    const TBoundsCase cases[] = {
        {"plane scaled (2, 3, 0) is thin", "Plane", Triple("scale", 2, 3, 0), {3, 2, 3, 0.01f}},
        {"plane without scale", "Plane", "", {1, 1, 1, 0.01f}},
        {"cube without scale is a unit box", "Cube", "", {1, 1, 1, 1}},
        {"cube sizes not above 0 become 1", "Cube", Triple("scale", 0, -2, 4), {4, 1, 1, 4}},
        {"small scales keep radius 1",
         "Pyramid",
         Triple("scale", 0.5f, 0.5f, 0.5f),
         {1, 0.5f, 0.5f, 0.5f}},
        {"cylinder", "Cylinder", Triple("scale", 1, 1, 6), {6, 1, 1, 6}},
        {"trigger", "Trigger", Triple("scale", 2, 2, 2), {2, 2, 2, 2}},
        {"light has no size", "light", "", {1, 0, 0, 0}},
        {"unknown types have no size", "Teapot", Triple("scale", 5, 5, 5), {1, 0, 0, 0}},
    };
    for (const TBoundsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UseWorld(ItemXml(1, c.Type, 0, 0, 0, c.Extra));
        InitTexturesAndObjects();
        ASSERT_EQ(WorldState.Bounds.size(), 1u);
        const ItemBounds& b = WorldState.Bounds[0];
        EXPECT_FLOAT_EQ(b.Radius, c.Expected.Radius);
        EXPECT_FLOAT_EQ(b.SizeX, c.Expected.SizeX);
        EXPECT_FLOAT_EQ(b.SizeY, c.Expected.SizeY);
        EXPECT_FLOAT_EQ(b.SizeZ, c.Expected.SizeZ);
    }
}

TEST_F(SceneSetupTest, LastLightItemSetsADirectionalLight) {
    UseWorld(ItemXml(1, "light", 1, 2, 3) + ItemXml(2, "Cube", 0, 0, 0) +
             ItemXml(3, "light", -4, 5, -6));
    InitTexturesAndObjects();
    EXPECT_TRUE(WorldState.LightDefined);
    EXPECT_EQ(WorldState.LightPosition, (std::array<float, 4>{-4, 5, -6, 0}));
}

// Lit items of different diffuse colours drawn one after the other each show their own, and
// the pass leaves the GL state as if each had set its colour as a material: the last item's
// diffuse colour, no colour tracking, the current colour untouched (the interface draws with
// it after the scene).
TEST_F(SceneTest, LitItemsShowTheirOwnDiffuseColourAndThePassLeavesTheStateAsItFoundIt) {
    const GLfloat white[] = {1, 1, 1, 1}, towardsTheEye[] = {0, 0, 1, 0};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsTheEye);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    const TColour none{0, 0, 0};
    Draw(ItemXml(1, "Plane", -2, 0, -10, ColorXml(none, {255, 0, 0}, none)) +
         ItemXml(2, "Plane", 0, 0, -10, ColorXml(none, {0, 255, 0}, none)) +
         ItemXml(3, "Plane", 2, 0, -10, ColorXml(none, {0, 0, 255}, none)));
    const struct {
        float X;
        int Channel;
    } cases[] = {{-2, 0}, {0, 1}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.X);
        const TRGBA pixel = At(c.X, 0);
        const int channels[] = {pixel.R, pixel.G, pixel.B};
        for (int k = 0; k < 3; ++k) {
            if (k == c.Channel)
                EXPECT_GT(channels[k], 100);
            else
                EXPECT_EQ(channels[k], 0);
        }
    }
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    GLfloat colour[4], diffuse[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_THAT(colour, testing::ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_THAT(diffuse, testing::ElementsAre(0.0f, 0.0f, 1.0f, 1.0f));
    glDisable(GL_LIGHT0);
    glColor4f(1, 1, 1, 1);
}
