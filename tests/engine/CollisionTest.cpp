#include "engine/vengine.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/engine/StartedGame.h"
#include "tests/logic/LogicFixture.h"

#include <gtest/gtest.h>

namespace {

const std::string Collideable = "<collideable>1</collideable>";
const std::string Walkable = "<collideable>1</collideable><walkable>1</walkable>";
const std::string Hidden = "<visible>false</visible>";

using CollisionTest = TStartedGameTest;

} // namespace

TEST(CollisionMathTest, OffsetTurnsIntoTheItemsFrame) {
    const TOffset d{1, 2, 3};
    const struct {
        float Rx, Ry, Rz;
        TOffset Expected;
    } cases[] = {
        {0, 0, 0, {1, 2, 3}},
        {0, 90, 0, {-3, 2, 1}},
        {90, 0, 0, {1, 3, -2}},
        {0, 0, 90, {2, -1, 3}},
        // With a y rotation, x and z trade places: (90, 90, 0) turns as (0, 90, 90).
        {90, 90, 0, {2, 3, 1}},
        {0, 90, 90, {-3, 1, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rx) + " " + std::to_string(c.Ry) + " " +
                     std::to_string(c.Rz));
        TOffset t = OffsetInItemFrame(c.Rx, c.Ry, c.Rz, d);
        EXPECT_NEAR(t.X, c.Expected.X, 1e-5f);
        EXPECT_NEAR(t.Y, c.Expected.Y, 1e-5f);
        EXPECT_NEAR(t.Z, c.Expected.Z, 1e-5f);
    }
}

// A unit cube at the origin: its contact zone reaches 0.5 + 1.7 = 2.2 from its centre, tested
// against the point 2 below the eye.
TEST_F(CollisionTest, ContactStartsInsideTheGrownBox) {
    const struct {
        float EyeZ;
        bool Stopped;
    } cases[] = {{3.1f, false}, {2.21f, false}, {2.1f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.EyeZ);
        Start(ItemXml(1, "Cube", 0, 0, 0, Collideable, "cube"), 0, 2, c.EyeZ, -45);
        WorldState.SubjectName = "picked";
        WorldState.SubjectId = 9;
        Frames(1);
        // A contact undoes the fall: the player hovers where the contact began.
        EXPECT_FLOAT_EQ(Eye().Y, c.Stopped ? 2.0f : 1.9f);
        EXPECT_EQ(WorldState.SubjectName, "picked") << "the subject is put back";
        EXPECT_EQ(WorldState.SubjectId, 9);
        FreeGame();
    }
}

TEST_F(CollisionTest, WalkingIntoACollideableItemIsUndone) {
    Start(ItemXml(1, "Cube", 0, 2, 0, Collideable), 0, 2, 2.3f);
    Frames(5, 0.2f);
    EXPECT_FLOAT_EQ(Eye().Z, 2.3f);
    EXPECT_FLOAT_EQ(Eye().Y, 2.0f);
}

TEST_F(CollisionTest, WithNothingToStandOnThePlayerFallsForEver) {
    const struct {
        const char* Name;
        std::string Items;
    } cases[] = {
        {"empty scene", ""},
        {"hidden floor",
         ItemXml(1, "Cube", 0, 0, -5, Walkable + Hidden + Triple("scale", 40, 1, 40))},
        {"floor not collideable", ItemXml(1, "Cube", 0, 0, -5, Triple("scale", 40, 1, 40))},
        {"floor behind the player", ItemXml(1, "Cube", 0, 0, 20, Walkable)},
        {"light", ItemXml(1, "light", 0, 0, -5, Walkable)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(c.Items, 0, 2, 0);
        Frames(50);
        EXPECT_NEAR(Eye().Y, 2.0f - 5.0f, 1e-3f);
        EXPECT_FLOAT_EQ(WorldState.FallStep, 0.1f);
        FreeGame();
    }
}

// A floor plane scaled (20, 20, 0) and turned 90 degrees about x: its thin axis is vertical,
// so the player settles with the feet about 1.7 above it and bobs there.
TEST_F(CollisionTest, PlayerSettlesOnARotatedWalkableFloor) {
    Start(ItemXml(1, "Plane", 0, 0, 0,
                  Walkable + Triple("scale", 20, 20, 0) + Triple("rotate", 90, 0, 0)),
          0, 3.0f, 0);
    Frames(30);
    float low = 100, high = -100;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        low = std::min(low, Eye().Y);
        high = std::max(high, Eye().Y);
    }
    EXPECT_GT(low, 2.0f + 1.7f - 0.2f);
    EXPECT_LT(high, 2.0f + 1.705f + 0.2f);
}

TEST_F(CollisionTest, WalkingAgainstAWalkableStepClimbsOntoIt) {
    // A floor, and a walkable step 1 high whose front face is at z = -4.
    const std::string floor = ItemXml(
        1, "Plane", 0, 0, 0, Walkable + Triple("scale", 60, 60, 0) + Triple("rotate", 90, 0, 0));
    const std::string step = ItemXml(2, "Cube", 0, 0.5f, -8, Walkable + Triple("scale", 8, 1, 8));
    Start(floor + step, 0, 3.7f, 0);
    Frames(20);
    const float standing = Eye().Y;
    for (int i = 0; i < 300 && Eye().Z > -6.0f; ++i) Frames(1, 0.2f);
    EXPECT_LE(Eye().Z, -6.0f) << "the player got onto the step";
    EXPECT_GT(Eye().Y, standing + 0.8f) << "and stands higher";
}

TEST_F(CollisionTest, OverlappingItemsAllTakePartAndAreCounted) {
    Start(ItemXml(1, "Cube", 0, 0, -2, Collideable) + ItemXml(2, "Cube", 0.5f, 0, -2, Collideable) +
              ItemXml(3, "Cube", 0, -5, -20),
          0, 2, 0, -20);
    WorldState.WalkStep = 0.2f;
    TFirstPersonCamera& camera = *WorldState.Camera;
    WorldState.PreviousPosition = camera.Position;
    camera.Walk(0.2f);
    camera.Apply();
    CheckCollisions();
    EXPECT_FLOAT_EQ(Eye().Z, 0.0f);
    EXPECT_EQ(WorldState.ObjectsDrawnText, "3 Objects drawn.");
}

// Standing in an item runs its collide event once, when the contact begins: an event that
// adds an item to the inventory adds it once, and its text leaves later messages alone.
// Leaving the item and coming back is a new contact.
TEST_F(CollisionTest, ACollideEventRunsOnceWhenTheContactBegins) {
    Package.Set("items", "1.xml", ItemDoc("1", "1", "Trap", Verbs(0, 0, 0, 0, 0, 7)));
    Package.Set("events", "7.xml", EventDoc({{"11"}, {"31", "Snap!"}}));
    Start(ItemXml(1, "Cube", 0, 0, 0, Collideable, "trap"), 0, 2, 2.1f, -45);
    Frames(10);
    EXPECT_EQ(WorldState.Inventory->ChildCount(), 1);
    EXPECT_EQ(WorldState.MessageText, "Snap!");
    WorldState.MessageText = "Another message";
    Frames(10);
    EXPECT_EQ(WorldState.MessageText, "Another message");
    EXPECT_EQ(WorldState.Inventory->ChildCount(), 1);

    WorldState.Camera->Position.Z = 6.0f;
    Frames(1);
    WorldState.Camera->Position = {0, 2, 2.1f, 0};
    Frames(3);
    EXPECT_EQ(WorldState.Inventory->ChildCount(), 2);
}

// The player bobs on a walkable floor, so its contact begins again and again, and each time
// the floor's item-events document is looked for. With many documents in the package that
// reads nothing per frame but a check whether the package changed.
TEST_F(CollisionTest, StandingOnAFloorAmongManyDocumentsReadsLittlePerFrame) {
    for (int n = 1; n <= 300; ++n)
        Package.Set("items", std::to_string(n) + ".xml",
                    ItemDoc(std::to_string(n), std::to_string(n + 10), "thing"));
    Package.Set("items", "999.xml", ItemDoc("999", "1", "Floor", Verbs(0, 0, 0, 0, 0, 7)));
    Package.Set("events", "7.xml", EventDoc({{"31", "Floor"}}));
    Start(ItemXml(1, "Cube", 0, 0, 0, Walkable + Triple("scale", 40, 1, 40)), 0, 2, 0);
    Frames(10);
    EXPECT_EQ(WorldState.MessageText, "Floor");
    const uint64_t before = PackageSystemCalls();
    Frames(50);
    EXPECT_LE(PackageSystemCalls() - before, 50u * 20);
}
