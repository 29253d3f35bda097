/*
 * Tests the game loader and the per-frame loop, which share the global WorldState. Each test
 * resets WorldState, writes a TGamePackage into a temporary directory and points PackageFileName
 * at it. It then calls LoadGame, then LoadScene with the start scene id, and in the GL tests
 * StartGame, DrawFrame and PickItem, always ending with FreeGame. The data tests damage one
 * document and check that EGameDataError's text names the package entry and the element path. The
 * GL tests run in the headless context from TGLTest, read window pixels with GL->Pixel, and count
 * buffer swaps through the SwapBuffers hook.
 */
#include "engine/vengine.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/support/GLContext.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"

#include <GL/gl.h>
#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

// Damage edits the default package after its world is set and before it is written; each Message
// part is checked on its own with HasSubstr, so their order in the text does not matter.
struct TDataCase {
    const char* Name;
    std::function<void(TGamePackage&)> Damage;
    std::vector<std::string> Message; // parts the message must hold
};

// Builds a one-scene scenes.xml through TGamePackage::ScenesXml; only the scene id, world entry,
// player y and start event vary, and the other two values stay fixed at "0" and "5".
std::string Scenes(const std::string& id, const std::string& world, const std::string& y,
                   const std::string& startEvent = "0") {
    return TGamePackage::ScenesXml(id, world, "0", y, "5", startEvent);
}

} // namespace

// Documents come from outside: whatever is missing or does not convert stops the game with
// a message naming the package entry and the element.
TEST(GameDataTest, DamagedDocumentsNameEntryAndElement) {
    // Item 1, a Cube at the origin, is the default world of every case; a case that calls World
    // replaces it rather than adding to it.
    const std::string cube = ItemXml(1, "Cube", 0, 0, 0);
    const TDataCase cases[] = {
        {"game document missing",
         [](TGamePackage& p) { p.Leave("xml", "game.xml"); },
         {"\"xml/game.xml\"", "is missing"}},
        {"game document is not XML",
         [](TGamePackage& p) { p.Set("xml", "game.xml", "<game>"); },
         {"\"xml/game.xml\""}},
        {"wrong top element",
         [](TGamePackage& p) { p.Set("xml", "game.xml", "<gam><startscene>1</startscene></gam>"); },
         {"\"xml/game.xml\"", "element \"game\" is missing"}},
        {"no startscene",
         [](TGamePackage& p) {
             // The description is present so that the startscene is the first missing element.
             p.Set("xml", "game.xml", "<game><description>d</description></game>\n");
         },
         {"\"xml/game.xml\"", "element \"game/startscene\" is missing"}},
        {"no description",
         [](TGamePackage& p) {
             // The startscene is present so that only the description is missing.
             p.Set("xml", "game.xml", "<game><startscene>1</startscene></game>\n");
         },
         {"\"xml/game.xml\"", "element \"game/description\" is missing"}},
        {"scene list missing",
         [](TGamePackage& p) { p.Leave("xml", "scenes.xml"); },
         {"\"xml/scenes.xml\"", "is missing"}},
        {"startscene names no scene",
         [](TGamePackage& p) { p.Set("xml", "scenes.xml", Scenes("2", "world1.xml", "2")); },
         {"\"xml/scenes.xml\"", "no scene with the id \"1\"", "startscene"}},
        {"scene ids are compared as text",
         [](TGamePackage& p) { p.Set("xml", "scenes.xml", Scenes("01", "world1.xml", "2")); },
         {"no scene with the id \"1\""}},
        {"start position not a number",
         [](TGamePackage& p) { p.Set("xml", "scenes.xml", Scenes("1", "world1.xml", "1,5")); },
         {"\"xml/scenes.xml\"", "element \"scenes/scene[0]/player/position/y\"",
          "\"1,5\", which is not a number"}},
        {"start position beyond the float range",
         [](TGamePackage& p) { p.Set("xml", "scenes.xml", Scenes("1", "world1.xml", "1e39")); },
         {"\"xml/scenes.xml\"", "element \"scenes/scene[0]/player/position/y\"",
          "\"1e39\", which is not a number"}},
        {"start event not an integer",
         [](TGamePackage& p) { p.Set("xml", "scenes.xml", Scenes("1", "world1.xml", "2", "one")); },
         {"\"scenes/scene[0]/onstartevent\"", "not an integer"}},
        {"world document missing",
         [](TGamePackage& p) { p.Set("xml", "scenes.xml", Scenes("1", "world7.xml", "2")); },
         {"\"worlds/world7.xml\"", "is missing", "scenes/scene[0]/world"}},
        {"item position not a number",
         [cube](TGamePackage& p) {
             // The cube is repeated here because World replaces the whole world, so the bad item
             // is object[1], counting from 0.
             p.World(cube + "<object><id>2</id><name>b</name><type>Cube</type><position><x>0</x>"
                            "<y>0</y><z>far</z></position></object>");
         },
         {"\"worlds/world1.xml\"", "element \"world/object[1]/position/z\"", "\"far\""}},
        {"item without id",
         [](TGamePackage& p) { p.World("<object><type>Cube</type></object>"); },
         {"\"worlds/world1.xml\"", "element \"world/object[0]/id\" is missing"}},
        {"item id not an integer",
         [](TGamePackage& p) {
             // The message quotes the raw text "seven" along with the element path.
             p.World("<object><id>seven</id><name>n</name><type>Cube</type></object>");
         },
         {"element \"world/object[0]/id\" holds \"seven\", which is not an integer"}},
        {"colour without emission",
         [](TGamePackage& p) {
             // The three colours are identical, so the only thing missing afterwards is the
             // emission element.
             std::string colour = ColorXml({1, 2, 3}, {1, 2, 3}, {1, 2, 3});
             // The 11 is the length of "</emission>", so the erase runs from the opening tag to
             // the end of the closing tag and removes the whole element.
             colour.erase(colour.find("<emission>"),
                          colour.find("</emission>") + 11 - colour.find("<emission>"));
             p.World(ItemXml(1, "Cube", 0, 0, 0, colour));
         },
         {"element \"world/object[0]/color/emission/red\" is missing"}},
        {"scale missing a component",
         [](TGamePackage& p) {
             // A scale with x and y but no z; the message names the first missing component.
             p.World(ItemXml(1, "Plane", 0, 0, 0, "<scale><x>1</x><y>1</y></scale>"));
         },
         {"element \"world/object[0]/scale/z\" is missing"}},
        {"sound without playing flag",
         [](TGamePackage& p) {
             // The sound has a name but no playing flag.
             p.World(ItemXml(1, "Cube", 0, 0, 0, "<sound><name>drip.wav</name></sound>"));
         },
         {"element \"world/object[0]/sound/playing\" is missing"}},
    };
    // Each case gets a fresh WorldState and a fresh temporary directory, so nothing loaded or
    // written by an earlier case can satisfy a later one.
    for (const TDataCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // This reset comes before the package is built, so state left by earlier tests cannot mask
        // a missing element.
        ResetWorldState();
        TTempDir dir;
        TGamePackage package;
        package.World(cube);
        c.Damage(package);
        package.Write(dir / "game.vrw");
        WorldState.PackageFileName = dir / "game.vrw";
        try {
            // Both calls sit inside the try, so an error from either one counts; world errors show
            // up only once a scene is loaded.
            LoadGame();
            LoadScene(WorldState.StartSceneId);
            // Reached only when neither call threw.
            ADD_FAILURE() << "no error";
        } catch (const EGameDataError& e) {
            for (const std::string& part : c.Message) EXPECT_THAT(e.what(), HasSubstr(part));
        }
        // Runs after a failed load as well, so the next case starts with no game loaded.
        FreeGame();
    }
    // Clears the last temporary package path so that later tests do not inherit it.
    ResetWorldState();
}

// Loading a path that does not exist throws, and does not create the file on disk.
TEST(GameDataTest, MissingPackageIsNotCreated) {
    ResetWorldState();
    TTempDir dir;
    WorldState.PackageFileName = dir / "none.vrw";
    EXPECT_THROW(LoadGame(), EGameDataError);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.vrw"));
    ResetWorldState();
}

// The loader the player and the editor share: a file that is no package is called one, by
// name, rather than read as a package without a game document.
TEST(GameDataTest, AFileThatIsNoPackageIsCalledSo) {
    // One short file and one 300 bytes long; both must be rejected as a whole rather than read as
    // a package with no game document.
    for (const std::string& text : {std::string("a short note"), std::string(300, '#')}) {
        SCOPED_TRACE(text.size());
        ResetWorldState();
        TTempDir dir;
        const std::string path = dir / "notes.vrw";
        WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
        WorldState.PackageFileName = path;
        try {
            LoadGame();
            ADD_FAILURE() << "no error";
        } catch (const EVrwError& e) {
            // The message quotes the full path of the file.
            EXPECT_THAT(e.what(), HasSubstr("\"" + path + "\" is not a Mossgate package"));
        }
        FreeGame();
    }
    ResetWorldState();
}

// Optional elements that are absent, "none.wav" sounds and items the editor writes without
// a name (lights) are fine.
TEST(GameDataTest, EditorDocumentsLoad) {
    // One item carries a colour, a rotation and a "none.wav" sound, and a second item is a light
    // with no name element.
    ResetWorldState();
    TTempDir dir;
    TGamePackage package;
    package.World(ItemXml(1, "Cube", 0, 0, -5,
                          ColorXml({10, 20, 30}, {1, 2, 3}, {0, 0, 0}) +
                              Triple("rotate", 0, 45, 0) + "<sound><name>none.wav</name></sound>") +
                  "<object><id>2</id><type>light</type>" + Triple("position", 1, 2, 3) +
                  "</object>");
    package.Write(dir / "game.vrw");
    WorldState.PackageFileName = dir / "game.vrw";
    LoadGame();
    // The id "1" is the start scene in the default scenes list.
    LoadScene("1");
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world1.xml");
    // The unnamed light counts as a drawn item alongside the cube.
    EXPECT_EQ(WorldState.DrawOrder.size(), 2u);
    EXPECT_EQ(WorldState.GameDescription, "A test game");
    // After loading, the picked name reads "nothing" until something is picked.
    EXPECT_EQ(WorldState.PickedItemName, "nothing");
    // The start y of 2 comes from the default scenes list.
    EXPECT_FLOAT_EQ(WorldState.PlayerStart.Y, 2);
    FreeGame();
    ResetWorldState();
}

namespace {

// A game started in the headless context, as the window starts it.
class GameTest : public TGLTest {
protected:
    // Writes a package holding the given world, loads it, loads the start scene and starts the
    // game, in the order the loop needs.
    void Start(const std::string& items) {
        TGamePackage package;
        package.World(items);
        package.Write(Dir / "game.vrw");
        WorldState.PackageFileName = Dir / "game.vrw";
        // The post-increment means the pixel is read only on the first swap, which is the loading
        // screen; every later swap just counts.
        WorldState.SwapBuffers = [this] {
            if (Swaps++ == 0) LoadingScreen = GL->Pixel(5, 5);
        };
        LoadGame();
        LoadScene(WorldState.StartSceneId);
        StartGame();
    }
    // Lives as long as the fixture, so the package file outlives Start.
    TTempDir Dir;
    int Swaps = 0;
    TRGBA LoadingScreen;
};

// The clear colour of a drawn frame, as seen in an empty corner.
const TRGBA DarkBlue = {0, 0, 128, 0};

} // namespace

// StartGame swaps exactly once, for the yellow loading screen, and places the camera at (0, 2, 5)
// with zero rotation.
TEST_F(GameTest, StartShowsTheLoadingScreenAndPlacesTheCamera) {
    Start(ItemXml(1, "Cube", 0, 2, -5));
    EXPECT_EQ(Swaps, 1);
    EXPECT_EQ(LoadingScreen, (TRGBA{255, 255, 0, 0}));
    EXPECT_EQ(WorldState.StatusText, "LOADING PLEASE WAIT...");
    EXPECT_EQ(WorldState.ObjectsDrawnText, "? Objects drawn.");
    EXPECT_EQ(WorldState.MessageText, "");
    const TFirstPersonCamera& camera = *WorldState.Camera;
    EXPECT_EQ(camera.Position, (TCameraPosition{0, 2, 5, 0}));
    EXPECT_EQ(camera.Rotation, TCameraRotation{});
    EXPECT_EQ(WorldState.LightPosition, (std::array<float, 4>{100, 100, 100, 0}));
    FreeGame();
}

// One frame makes a second swap; the glowing cube at (0, 2, -5) lies straight ahead of the camera
// at (0, 2, 5), so it fills the centre pixel, and the status text turns into the game description.
TEST_F(GameTest, FrameDrawsTheSceneAndSwaps) {
    Start(ItemXml(1, "Cube", 0, 2, -5, Glowing({255, 0, 0})));
    DrawFrame();
    EXPECT_EQ(Swaps, 2);
    EXPECT_EQ(GL->Pixel(5, 5), DarkBlue);
    EXPECT_EQ(GL->Pixel(320, 240), (TRGBA{255, 0, 0, 255}));
    EXPECT_EQ(WorldState.StatusText, "A test game");
    EXPECT_EQ(WorldState.ObjectsDrawnText, "1 Objects drawn.");
    FreeGame();
}

struct TStepCase {
    const char* Name;
    float Walk, Turn, Pitch;
    bool Level;
    TCameraPosition Position; // after two frames from (0, 2, 5), yaw 0, pitch 10; y is not a step
    float Yaw, PitchAfter;
};

TEST_F(GameTest, StepsMoveTheCameraEachFrame) {
    const TStepCase cases[] = {
        {"standing still", 0, 0, 0, false, {0, 2, 5}, 0, 10},
        {"walking forward", 0.2f, 0, 0, false, {0, 2, 4.6f}, 0, 10},
        {"walking backward", -0.2f, 0, 0, false, {0, 2, 5.4f}, 0, 10},
        {"turning left", 0, 0.8f, 0, false, {0, 2, 5}, 1.6f, 10},
        {"looking up", 0, 0, 0.8f, false, {0, 2, 5}, 0, 11.6f},
        {"levelling, then looking down", 0, 0, -0.8f, true, {0, 2, 5}, 0, -1.6f},
    };
    // The game starts once; every case resets the position, the rotation and all four step fields,
    // so no case depends on the one before it.
    Start(ItemXml(1, "Cube", 0, 2, -5));
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFirstPersonCamera& camera = *WorldState.Camera;
        camera.Position = {0, 2, 5, 0};
        camera.Rotation = {10, 0, 0, 0};
        WorldState.WalkStep = c.Walk;
        WorldState.TurnStep = c.Turn;
        WorldState.PitchStep = c.Pitch;
        WorldState.LevelView = c.Level;
        DrawFrame();
        DrawFrame();
        EXPECT_NEAR(camera.Position.X, c.Position.X, 1e-5f);
        EXPECT_NEAR(camera.Position.Z, c.Position.Z, 1e-5f);
        EXPECT_NEAR(camera.Rotation.Yaw, c.Yaw, 1e-5f);
        EXPECT_NEAR(camera.Rotation.Pitch, c.PitchAfter, 1e-5f);
        EXPECT_FALSE(WorldState.LevelView) << "the request is used up";
    }
    FreeGame();
}

// While the pause menu is open the player neither walks, turns nor falls (no floor here).
TEST_F(GameTest, APausedGameStandsStill) {
    Start(ItemXml(1, "Cube", 0, 2, -5));
    TFirstPersonCamera& camera = *WorldState.Camera;
    WorldState.WalkStep = 0.2f;
    WorldState.TurnStep = 0.8f;
    // With the pause menu shown, frames keep the walk and turn steps set above but must not apply
    // them.
    WorldState.Gui.PauseMenu.Shown = true;
    const TCameraPosition at = camera.Position;
    const TCameraRotation facing = camera.Rotation;
    for (int i = 0; i < 3; ++i) DrawFrame();
    EXPECT_EQ(camera.Position.X, at.X);
    EXPECT_EQ(camera.Position.Y, at.Y);
    EXPECT_EQ(camera.Position.Z, at.Z);
    EXPECT_TRUE(camera.Rotation == facing);
    WorldState.Gui.PauseMenu.Shown = false;
    DrawFrame();
    // Walking forward lowers z, so the first frame after the menu closes must move the camera.
    EXPECT_LT(camera.Position.Z, at.Z);
    FreeGame();
}

// Any nonzero walk or turn step closes an open verb menu, including a negative turn.
TEST_F(GameTest, WalkingOrTurningClosesTheVerbMenu) {
    Start(ItemXml(1, "Cube", 0, 2, -5));
    struct {
        const char* Name;
        float Walk, Turn;
        bool Open;
    } cases[] = {
        {"standing", 0, 0, true}, {"walking", 0.2f, 0, false}, {"turning", 0, -0.8f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The menu is reopened for every case, so each case checks a single frame.
        WorldState.Gui.VerbMenu.Shown = true;
        WorldState.WalkStep = c.Walk;
        WorldState.TurnStep = c.Turn;
        DrawFrame();
        EXPECT_EQ(WorldState.Gui.VerbMenu.Shown, c.Open);
    }
    FreeGame();
}

// The editor draws the same frames in its own view: no start event, no collision, no swap;
// the fall step flies the camera and is used up, and a move in height alone keeps the verb
// menu open.
TEST_F(GameTest, EditorViewModeFliesAndDoesNotSwap) {
    // Set before Start, so loading and starting already run in the editor's mode; the loading
    // screen still swaps once.
    WorldState.EditorViewMode = true;
    Start(ItemXml(1, "Cube", 0, 2, -5));
    EXPECT_EQ(Swaps, 1) << "the loading screen";
    WorldState.Gui.VerbMenu.Shown = true;
    WorldState.FallStep = 0.5f;
    DrawFrame();
    EXPECT_EQ(Swaps, 1);
    // The camera falls from y = 2 by the fall step of 0.5.
    EXPECT_NEAR(WorldState.Camera->Position.Y, 1.5f, 1e-5f);
    EXPECT_EQ(WorldState.FallStep, 0.0f);
    EXPECT_TRUE(WorldState.Gui.VerbMenu.Shown);
    FreeGame();
}

namespace {

// Items is the world XML. SubjectName and SubjectId give the expected pick, with "" and 0 meaning
// nothing was picked.
struct TPickCase {
    const char* Name;
    std::string Items;
    int32_t X, Y; // the pointer, bottom-up
    std::string SubjectName;
    int32_t SubjectId;
};

// At depth 10 straight ahead, (2, 1.5) lands on window pixel (499, 374) counted from the
// bottom.
const TPickCase PickCases[] = {
    {"the nearer of two", ItemXml(7, "Cube", 0, 0, -10) + ItemXml(5, "Cube", 0, 0, -5, "", "near"),
     320, 240, "near", 5},
    {"a hidden item is not picked",
     ItemXml(7, "Cube", 0, 0, -10, "", "far") +
         ItemXml(5, "Cube", 0, 0, -5, "<visible>false</visible>", "near"),
     320, 240, "far", 7},
    {"equal depth: the later drawn wins",
     ItemXml(3, "Cube", 0, 0, -5, "", "first") + ItemXml(4, "Cube", 0, 0, -5, "", "second"), 320,
     240, "second", 4},
    {"transparent items are drawn last and win ties",
     ItemXml(4, "Cube", 0, 0, -5, Glowing({1, 1, 1}, "100"), "glass") +
         ItemXml(3, "Cube", 0, 0, -5, "", "stone"),
     320, 240, "glass", 4},
    {"the pointer counts from the bottom", ItemXml(9, "Cube", 2, 1.5f, -10, "", "up"), 499, 374,
     "up", 9},
    {"the same pixel counted from the top misses", ItemXml(9, "Cube", 2, 1.5f, -10, "", "up"), 499,
     480 - 374, "", 0},
    {"nothing under the pointer", ItemXml(1, "Cube", 0, 0, -10), 20, 20, "", 0},
    {"a trigger is never picked in the game", ItemXml(1, "Trigger", 0, 0, -10), 320, 240, "", 0},
};

// The game fixture under its own name, for the picking tests.
class PickTest : public GameTest {};

} // namespace

// Every case starts a new game with the camera at the origin, so items at z = -5 and -10 lie
// straight ahead, and draws one frame before picking.
TEST_F(PickTest, PicksTheNearestItemUnderThePointer) {
    for (const TPickCase& c : PickCases) {
        SCOPED_TRACE(c.Name);
        ResetWorldState();
        Start(c.Items);
        WorldState.Camera->Position = {0, 0, 0, 0};
        DrawFrame();
        // The stale message and subject show that PickItem clears the one and overwrites the
        // other, even when it picks nothing.
        WorldState.MessageText = "an old message";
        WorldState.SubjectName = "old";
        WorldState.Mouse = {c.X, c.Y, 1};
        PickItem();
        EXPECT_EQ(WorldState.SubjectName, c.SubjectName);
        EXPECT_EQ(WorldState.SubjectId, c.SubjectId);
        EXPECT_EQ(WorldState.MessageText, "");
        // When no id is picked, the picked name falls back to "nothing".
        EXPECT_EQ(WorldState.PickedItemName, c.SubjectId ? c.SubjectName : "nothing");
        EXPECT_FALSE(WorldState.Selecting);
        // GL_RENDER_MODE must be GL_RENDER again, so the pick has left OpenGL's selection mode.
        GLint mode = 0;
        glGetIntegerv(GL_RENDER_MODE, &mode);
        EXPECT_EQ(mode, GL_RENDER);
        FreeGame();
    }
}

// With either the verb menu or the main menu open, PickItem changes nothing: the subject stays
// "old".
TEST_F(PickTest, NoPickingWhileAMenuIsOpen) {
    for (bool verbMenu : {true, false}) {
        SCOPED_TRACE(verbMenu ? "verb menu" : "main menu");
        ResetWorldState();
        Start(ItemXml(5, "Cube", 0, 0, -5, "", "near"));
        WorldState.Camera->Position = {0, 0, 0, 0};
        DrawFrame();
        (verbMenu ? WorldState.Gui.VerbMenu.Shown : WorldState.Gui.MainMenu.Shown) = true;
        WorldState.SubjectName = "old";
        WorldState.Mouse = {320, 240, 1};
        PickItem();
        EXPECT_EQ(WorldState.SubjectName, "old");
        EXPECT_EQ(WorldState.PickedItemName, "nothing");
        FreeGame();
    }
}

// A frame after a pick draws normally again: selection leaves no trace in the projection.
TEST_F(PickTest, FrameAfterAPickDrawsTheWholeView) {
    Start(ItemXml(5, "Cube", 0, 0, -5, Glowing({255, 0, 0}), "near"));
    WorldState.Camera->Position = {0, 0, 0, 0};
    DrawFrame();
    // The pick lands away from the item, so the centre pixel shows red again only if the following
    // frame draws the full view.
    WorldState.Mouse = {100, 100, 1};
    PickItem();
    DrawFrame();
    EXPECT_EQ(GL->Pixel(320, 240), (TRGBA{255, 0, 0, 255}));
    EXPECT_EQ(GL->Pixel(5, 5), DarkBlue);
    FreeGame();
}

// The editor's view draws its items and nothing else. It used to draw a unit cube at the
// origin after every item, in that item's colour and, when picking, under that item's name:
// a slab no list showed, and clicks there picked the item drawn last.
TEST_F(PickTest, TheEditorsViewDrawsAndPicksOnlyTheItems) {
    // From (0, 0, 5) the item at (3, 0, -10) is 15 deep and 3 aside, and 3 / 15 = 0.2 is the same
    // ratio as 2 at depth 10, so it lands on column 499, as in the pick cases above.
    WorldState.EditorViewMode = true;
    Start(ItemXml(5, "Cube", 3, 0, -10, Glowing({255, 0, 0}), "aside"));
    WorldState.Camera->Position = {0, 0, 5, 0};
    DrawFrame();
    EXPECT_EQ(GL->Pixel(320, 240), DarkBlue) << "the origin, straight ahead, is empty";
    const struct {
        int32_t X;
        int32_t SubjectId;
    } clicks[] = {{320, 0}, {499, 5}};
    for (const auto& click : clicks) {
        WorldState.Mouse = {click.X, 240, 1};
        PickItem();
        EXPECT_EQ(WorldState.SubjectId, click.SubjectId) << click.X;
    }
    FreeGame();
}
