// Where objects go in the scene view, without widgets or GL: the boxes objects take, the floor,
// the place of a new object, framing, moving with the mouse and the grid, and the copies that
// duplicate and paste make.
#include "editor/ScenePlacement.h"
#include "editor/SceneObjects.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Tests the scene-view geometry on parsed world documents, without widgets or GL. Object and Xyz
// build object XML from numbers, TWorld wraps a world whose first child is a light, and Aim sets a
// TFirstPersonCamera's eye, pitch, yaw and far distance. ObjectBox gives an object's axis-aligned
// box, and the floor, insertion and line-of-sight checks are made against such boxes. FloorBelow
// finds a walkable top, InsertionPoint and FramingPose place things relative to the camera, and
// DraggedPosition turns a pointer ray into a new position. The last tests cover copies that get
// fresh ids and the clipboard's text form.
std::unique_ptr<TXMLNode> Parse(const std::string& text) {
    return TXMLStringReader(text).Parse();
}

// The name defaults to "o" plus the id, so id 3 gives "o3"; extra is inserted after position
// unchanged.
std::string Object(int id, const std::string& type, const TVec3& at, const std::string& extra = {},
                   const std::string& name = {}) {
    // Positions go through FloatToStr while Xyz uses std::to_string, so rotate and scale texts
    // carry six decimals, such as "20.000000".
    auto num = [](double v) { return FloatToStr(v); };
    return "<object><id>" + std::to_string(id) + "</id><name>" +
           (name.empty() ? "o" + std::to_string(id) : name) + "</name><type>" + type +
           "</type><position><x>" + num(at[0]) + "</x><y>" + num(at[1]) + "</y><z>" + num(at[2]) +
           "</z></position>" + extra + "</object>";
}

std::string Xyz(const std::string& element, double x, double y, double z) {
    return "<" + element + "><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y><z>" +
           std::to_string(z) + "</z></" + element + ">";
}

// The starter's floor: a plane turned to face up, 20 by 20, its top at height 0.
const std::string Floor =
    Object(2, "Plane", {0, -0.5, 0},
           Xyz("rotate", -90, 0, 0) + Xyz("scale", 20, 20, 0) + "<walkable>1</walkable>", "Floor");

// A world document whose first child is a light, then the objects.
class TWorld {
public:
    // The light holds id 1 and index 0, so the objects passed in start at child index 1.
    explicit TWorld(const std::string& objects)
        : FRoot(Parse("<world><object><id>1</id><name>Light</name><type>light</type><position>"
                      "<x>0</x><y>50</y><z>0</z></position></object>" +
                      objects + "</world>")) {}
    // Both operators look up the world element again on each use; it is the parsed root's child
    // "world".
    TXMLNode& operator*() { return *FRoot->FindChild("world"); }
    TXMLNode* operator->() { return FRoot->FindChild("world"); }

private:
    std::unique_ptr<TXMLNode> FRoot;
};

// The eye and where it looks.
struct TAim {
    TVec3 Eye;
    float Pitch = 0, Yaw = 0;
};

// Every aim sets the far distance to 175, the same value DraggedPosition is given below; the
// position's fourth component is 0.
void Aim(TFirstPersonCamera& camera, const TAim& aim) {
    const TVec3& at = aim.Eye;
    const float pitch = aim.Pitch, yaw = aim.Yaw;
    camera.Position = {static_cast<float>(at[0]), static_cast<float>(at[1]),
                       static_cast<float>(at[2]), 0};
    camera.Rotation.Pitch = pitch;
    camera.Rotation.Yaw = yaw;
    camera.ViewVolume().FarDistance = 175;
}

// Compares the three axes only and names the case and axis on failure.
void ExpectNear(const TVec3& a, const TVec3& b, double tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << what << " axis " << i;
}

// A unit cube centred at the origin, passed as the size of the object being placed.
const TBox UnitCube{{-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}};

} // namespace

// A box is the position plus half the scaled unit cube, turned by the rotation: scale 2, 1, 4
// turned 90 about y gives half-extents 2, 0.5, 1. The floor plane is flat at y 0 after its -90
// turn about x, and 20 by 20 spans ±10.
TEST(ScenePlacementTest, ObjectBoxesFollowTypeScaleAndRotation) {
    const struct {
        const char* Name;
        std::string Object;
        TBox Box;
    } cases[] = {
        {"unit cube", Object(2, "Cube", {1, 2, 3}), {{0.5, 1.5, 2.5}, {1.5, 2.5, 3.5}}},
        {"scale 0 counts as 1",
         Object(2, "Cube", {0, 0, 0}, Xyz("scale", 2, 0, 4)),
         {{-1, -0.5, -2}, {1, 0.5, 2}}},
        {"a turn about y swaps width and depth",
         Object(2, "Cube", {0, 0, 0}, Xyz("scale", 2, 1, 4) + Xyz("rotate", 0, 90, 0)),
         {{-2, -0.5, -1}, {2, 0.5, 1}}},
        {"a plane lies half a unit in front of its position",
         Object(2, "Plane", {0, 0, 0}),
         {{-0.5, -0.5, 0.5}, {0.5, 0.5, 0.5}}},
        {"the floor plane turned up has its top at 0", Floor, {{-10, 0, -10}, {10, 0, 10}}},
        {"unreadable numbers count as 0",
         "<object><type>Cube</type><position><x>a</x>"
         "</position></object>",
         {{-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}}},
    };
    for (const auto& c : cases) {
        const auto root = Parse(c.Object);
        // The object is the last child of the parsed root, whatever comes before it.
        const TBox box = ObjectBox(*root->ChildAt(root->ChildCount() - 1));
        ExpectNear(box.Min, c.Box.Min, 1e-5, c.Name);
        ExpectNear(box.Max, c.Box.Max, 1e-5, c.Name);
    }
}

// Cube 3 sits at y 1 with scale 2, so it spans y 0 to 2. From y 5 its top at 2 is found; from y 1
// that top is above the point, so the floor's 0 is found instead. Blocks that are not walkable or
// are hidden never count.
TEST(ScenePlacementTest, TheFloorIsTheHighestWalkableTopBelowThePoint) {
    TWorld world(Floor +
                 Object(3, "Cube", {0, 1, 0}, Xyz("scale", 2, 2, 2) + "<walkable>1</walkable>") +
                 Object(4, "Cube", {5, 3, 0}, "<walkable>0</walkable>") +
                 Object(5, "Cube", {-5, 3, 0}, "<walkable>1</walkable><visible>false</visible>"));
    const struct {
        TVec3 Point;
        bool Found;
        double Top;
    } cases[] = {
        {{0, 5, 0}, true, 2},   // on the block
        {{0, 1, 0}, true, 0},   // inside the block: its top is above
        {{5, 5, 0}, true, 0},   // a block that is not walkable
        {{-5, 5, 0}, true, 0},  // a hidden one
        {{30, 5, 0}, false, 0}, // beyond the floor
        {{0, -1, 0}, false, 0}, // under it
    };
    for (const auto& c : cases) {
        // -99 marks top as unset; it is checked only when a floor is found.
        double top = -99;
        EXPECT_EQ(FloorBelow(*world, c.Point, top), c.Found) << c.Point[0] << "," << c.Point[1];
        if (c.Found) {
            EXPECT_NEAR(top, c.Top, 1e-9) << c.Point[0] << "," << c.Point[1];
        }
    }
}

// The boxes are kept between placements: one that changes (moved, scaled, hidden, made
// walkable, removed) must count as it is now, and a new one at once.
TEST(ScenePlacementTest, TheFloorFollowsObjectsThatChangedSinceTheLastPlacement) {
    // The cases run in order on one world, each change building on the last. The block at y 1 tops
    // out at 1.5; moved to 4 it gives 4.5; scale y 3 then gives 4 + 1.5 = 5.5.
    TWorld world(Floor + Object(3, "Cube", {0, 1, 0}, "<walkable>1</walkable>"));
    const TVec3 above{0, 10, 0};
    const struct {
        const char* Name;
        std::function<void(TXMLNode& world)> Change;
        double Top; // -1: no floor
    } cases[] = {
        {"as it is", [](TXMLNode&) {}, 1.5},
        {"moved up", [](TXMLNode& w) { w.ChildAt(2)->SetChildValue("position/y", "4"); }, 4.5},
        {"scaled", [](TXMLNode& w) { w.ChildAt(2)->SetChildValue("scale/y", "3"); }, 5.5},
        {"hidden", [](TXMLNode& w) { w.ChildAt(2)->SetChildValue("visible", "false"); }, 0},
        {"shown and not walkable",
         [](TXMLNode& w) {
             w.ChildAt(2)->SetChildValue("visible", "true");
             w.ChildAt(2)->SetChildValue("walkable", "0");
         },
         0},
        {"a new walkable block",
         [](TXMLNode& w) {
             auto block = TXMLStringReader("<object><id>9</id><type>Cube</type><position><x>0</x>"
                                           "<y>7</y><z>0</z></position><walkable>1</walkable>"
                                           "</object>")
                              .Parse();
             // ExtractChildAt takes the new object out of its own parsed root so the world can
             // take ownership of it.
             w.AddChild(block->ExtractChildAt(0));
         },
         7.5},
        {"the floor and the blocks removed",
         [](TXMLNode& w) {
             while (w.ChildCount() > 1) w.DeleteChildAt(1);
         },
         -1},
    };
    for (const auto& c : cases) {
        c.Change(*world);
        double top = -99;
        const bool found = FloorBelow(*world, above, top);
        // A Top of -1 in the table means no floor is expected.
        EXPECT_EQ(found, c.Top >= 0) << c.Name;
        if (found) {
            EXPECT_NEAR(top, c.Top, 1e-9) << c.Name;
        }
    }
}

// A new object goes where the author sees it: in view, not hidden, on the floor where the
// floor shows.
TEST(ScenePlacementTest, ANewObjectIsPutWhereTheCameraSeesIt) {
    // This block, at z -4 with size 2, stands between the level camera at z 6 and the floor ahead
    // of it, so that case expects the 5-unit fallback instead of a floor.
    const std::string block = Object(3, "Cube", {0, 1, -4}, Xyz("scale", 2, 2, 2));
    const struct {
        const char* Name;
        std::string Objects;
        TAim Camera;
        bool OnFloor;
    } cases[] = {
        {"looking down at the floor", Floor, {{0, 3.2, 6}, -30}, true},
        {"looking level over the floor", Floor, {{3, 3.2, 6}}, true},
        {"looking level at a block that hides the floor", Floor + block, {{0, 3.2, 6}}, false},
        {"turned and looking down", Floor, {{-4, 3.2, 2}, -25, 120}, true},
        {"no floor", "", {{0, 3.2, 6}}, false},
    };
    const TViewSize view{640, 480};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWorld world(c.Objects);
        TFirstPersonCamera camera;
        Aim(camera, c.Camera);
        // The object's size is passed, so a unit cube placed on the floor has its centre 0.5 above
        // the top.
        const TVec3 at = InsertionPoint(*world, camera, view, UnitCube);
        EXPECT_TRUE(InView(camera, view, at, 0.1));
        const TVec3 eye = EyeOf(camera);
        EXPECT_GE(Length(at - eye), 3.0) << "not at the camera";
        EXPECT_GT(Dot(at - eye, ViewForward(camera)), 0) << "in front";
        double top = 0;
        if (c.OnFloor) {
            ASSERT_TRUE(FloorBelow(*world, at, top));
            EXPECT_NEAR(at[1], top + 0.5, 1e-6) << "resting on it";
        } else {
            EXPECT_NEAR(Length(at - eye), 5, 1e-6) << "a few units ahead";
        }
        // Nothing between the eye and the new object.
        for (int i = 1; i < world->ChildCount(); ++i) {
            double t = 0;
            bool throughTop = false;
            // A unit direction from the eye to the object, so t is a distance along it and can be
            // compared with Length.
            const TRay ray{eye, (at - eye) * (1 / Length(at - eye))};
            if (RayEntersBox(ray, ObjectBox(*world->ChildAt(i)), t, throughTop)) {
                EXPECT_GT(t, Length(at - eye) - 0.9) << "hidden by child " << i;
            }
        }
    }
}

// The framed pose keeps the yaw. It puts the centre straight ahead, with the eye above it and
// farther away than the radius plus the near distance.
TEST(ScenePlacementTest, FramingLooksAtTheObjectFromOutsideAndAbove) {
    const struct {
        const char* Name;
        TVec3 Centre;
        double Radius;
        TViewSize View;
    } cases[] = {
        {"a unit cube", {3, 0.5, -7}, 0.87, {640, 480}},
        {"a tall narrow view", {0, 2, 0}, 2, {200, 600}},
        {"a tiny object", {1, 1, 1}, 0.01, {640, 480}},
        {"a floor larger than the far distance allows", {0, 0, 0}, 150, {640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFirstPersonCamera camera;
        // Every case starts from the same pose, far from each centre; only its yaw must be kept.
        Aim(camera, {{40, 1, 40}, 60, 33});
        const TCameraPose pose = FramingPose(camera, c.View, c.Centre, c.Radius);
        camera.Position = pose.Position;
        camera.Rotation = pose.Rotation;
        EXPECT_EQ(camera.Rotation.Yaw, 33.0f) << "the author's heading stays";
        const TVec3 eye = EyeOf(camera);
        const TVec3 way = c.Centre - eye;
        EXPECT_NEAR(Dot(way, ViewForward(camera)) / Length(way), 1, 1e-6) << "centred";
        EXPECT_GT(Length(way), c.Radius + camera.ViewVolume().NearDistance) << "outside";
        EXPECT_GT(eye[1], c.Centre[1]) << "above";
        // A radius of 150 cannot fit in view within the far distance of 175, so only the centred,
        // outside and above checks apply to it.
        if (c.Radius < 10) {
            // The whole ball shows: its points up, down, left and right are in view.
            const TVec3 up = ViewUp(camera), right = ViewRight(camera);
            for (const TVec3& edge : {up, up * -1, right, right * -1})
                EXPECT_TRUE(InView(camera, c.View, c.Centre + edge * c.Radius, 0));
        }
    }
}

// Pitch adds up and is clamped to ±90 while yaw simply adds: 60 + 60 stops at 90, and 90 − 500
// stops at −90.
TEST(ScenePlacementTest, TheCameraTiltsNoFurtherThanStraightUpOrDown) {
    TFirstPersonCamera camera;
    Aim(camera, {{0, 0, 0}});
    LookAround(camera, 10, 60);
    LookAround(camera, 0, 60);
    EXPECT_EQ(camera.Rotation.Pitch, 90.0f);
    EXPECT_EQ(camera.Rotation.Yaw, 10.0f);
    ExpectNear(ViewForward(camera), {0, 1, 0}, 1e-6, "straight up");
    LookAround(camera, 0, -500);
    EXPECT_EQ(camera.Rotation.Pitch, -90.0f);
    // The middle pixel looks straight ahead; a pixel on the right edge at half the horizontal
    // field of view.
    Aim(camera, {{1, 2, 3}, -20, 45});
    const TViewSize view{640, 480};
    ExpectNear(PixelRay(camera, view, 320, 240).Direction, ViewForward(camera), 1e-9, "middle");
    const TRay edge = PixelRay(camera, view, 640, 240);
    // This takes the vertical half field of view as 15 degrees. The horizontal half angle follows
    // the 640/480 aspect: atan(tan 15° × 4/3) ≈ 19.7°.
    const double half = std::atan(std::tan(15 * 3.14159265358979 / 180) * 640 / 480);
    EXPECT_NEAR(std::acos(Dot(edge.Direction, ViewForward(camera))), half, 1e-9);
    EXPECT_GT(Dot(edge.Direction, ViewRight(camera)), 0);
}

TEST(ScenePlacementTest, DraggingMovesOnTheGroundOrUpAndDownAndSnaps) {
    const TVec3 start{1.2, 0.5, -3.3}, grab{1.2, 1.0, -3.3};
    const TVec3 forward{0, -0.6, -0.8};
    const auto rayTo = [](const TVec3& from, const TVec3& to) {
        return TRay{from, (to - from) * (1 / Length(to - from))};
    };
    const TVec3 eye{0, 5, 5};
    const struct {
        const char* Name;
        TRay Ray;
        bool Vertical, Snap, Moves;
        TVec3 Position;
    } cases[] = {
        {"the ground point under the pointer moves the object by as much",
         rayTo(eye, {3.2, 1.0, -2.3}),
         false,
         false,
         true,
         {3.2, 0.5, -2.3}},
        {"snapped to the grid", rayTo(eye, {3.2, 1.0, -2.3}), false, true, true, {3, 0.5, -2.5}},
        {"up and down moves the height only",
         rayTo(eye, {1.2, 2.7, -3.3}),
         true,
         false,
         true,
         {1.2, 2.2, -3.3}},
        {"up and down, snapped", rayTo(eye, {1.2, 2.7, -3.3}), true, true, true, {1.2, 2, -3.3}},
        {"a ray that never meets the ground", TRay{eye, {0, 1, 0}}, false, false, false, {}},
    };
    for (const auto& c : cases) {
        TVec3 position{};
        ASSERT_EQ(DraggedPosition(c.Ray, start, grab, c.Vertical, forward, 175, c.Snap, position),
                  c.Moves)
            << c.Name;
        // A ray pointing straight up never reaches grab's height, so no position is written and it
        // is not checked.
        if (c.Moves) ExpectNear(position, c.Position, 1e-9, c.Name);
    }
    // At most three decimals are kept, rounding 2.34567 to 2.346, and a tiny negative becomes "0",
    // not "-0".
    EXPECT_EQ(MovedCoordinateText(-0.0001), "0");
    EXPECT_EQ(MovedCoordinateText(2.34567), "2.346");
    // The grid step is 0.5: -0.74 rounds to -0.5 and 0.76 to 1.0.
    EXPECT_EQ(SnapToGrid(-0.74), -0.5);
    EXPECT_EQ(SnapToGrid(0.76), 1.0);
}

// A copy's id is one past the highest id in the world (7 → 8), whatever the source's id is. Cubes
// and meshes are renamed after their kind or mesh file, and other kinds after their own name. With
// KeepFreeName, a name the world does not yet hold is kept.
TEST(ScenePlacementTest, CopiesGetANewIdAndTheNameOfTheirKind) {
    TWorld world(Object(7, "Cube", {0, 0, 0}, "", "Statue") +
                 Object(3, "Mesh3ds", {0, 0, 0}, "<meshname>hut.3ds</meshname>") +
                 Object(4, "light", {0, 0, 0}, "", "Lamp"));
    const struct {
        const char* Name;
        std::string Object;
        bool KeepFreeName;
        const char* CopyName;
    } cases[] = {
        {"a renamed cube", Object(7, "Cube", {0, 0, 0}, "", "Statue"), false, "cubenr8"},
        {"a mesh", Object(3, "Mesh3ds", {0, 0, 0}, "<meshname>hut.3ds</meshname>"), false,
         "hut.3dsnr8"},
        {"another kind", Object(4, "light", {0, 0, 0}, "", "Lamp"), false, "Lampnr8"},
        {"pasted, with a name the world has", Object(7, "Cube", {0, 0, 0}, "", "Statue"), true,
         "cubenr8"},
        {"pasted, with a name of its own", Object(9, "Pyramid", {0, 0, 0}, "", "Tower"), true,
         "Tower"},
    };
    for (const auto& c : cases) {
        const auto root = Parse(c.Object);
        const auto copy =
            CopyOfObject(*root->ChildAt(root->ChildCount() - 1), *world, c.KeepFreeName);
        EXPECT_EQ(copy->ChildValue("id"), "8") << c.Name;
        EXPECT_EQ(copy->ChildValue("name"), c.CopyName) << c.Name;
    }
}

// A round trip through the text keeps the object's elements but drops texture/bitmapid. Empty
// text, text that is not XML, a declaration with no element, or badly nested tags all give null.
TEST(ScenePlacementTest, TheClipboardCarriesOneObjectWithoutItsTextureId) {
    const auto root = Parse(Object(7, "Cube", {1, 2, 3},
                                   "<texture><bitmap>wall.bmp</bitmap><bitmapid>12</bitmapid>"
                                   "<repeat>true</repeat></texture>",
                                   "Wall"));
    const TXMLNode& wall = *root->ChildAt(root->ChildCount() - 1);
    const auto back = ObjectFromClipboardText(ObjectClipboardText(wall));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name, "object");
    EXPECT_EQ(back->ChildValue("name"), "Wall");
    EXPECT_EQ(back->ChildValue("position/z"), "3");
    EXPECT_EQ(back->ChildValue("texture/bitmap"), "wall.bmp");
    EXPECT_EQ(back->FindPath("texture/bitmapid"), nullptr);
    for (const char* text : {"", "not a document", "<?xml version=\"1.0\"?>", "<a><b></a>"})
        EXPECT_EQ(ObjectFromClipboardText(text), nullptr) << text;
}
