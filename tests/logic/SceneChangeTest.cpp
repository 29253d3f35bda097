// A scene change an event asks for, carried out by the next frame in the headless context:
// the scene left keeps its world and falls silent, the new one starts as the start scene does.
#include "engine/vengine.h"
#include "logic/vlogic.h"
#include "sound/sound.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/logic/LogicFixture.h"
#include "tests/sound/WavBytes.h"
#include "tests/support/GLContext.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gmock/gmock.h>

namespace {

// Builds one scene entry: player start at x 0, y 2 and the given z, the given world file, and an
// event run when the scene starts.
std::string Scene(const std::string& id, const std::string& world, const std::string& z,
                  const std::string& startEvent) {
    return "<scene><id>" + id + "</id><name>s" + id + "</name><world>" + world +
           "</world><player><position><x>0</x><y>2</y><z>" + z +
           "</z></position></player><onstartevent>" + startEvent + "</onstartevent></scene>";
}

class SceneChangeTest : public TGLTest {
protected:
    void SetUp() override {
        TGLTest::SetUp();
        // Without a GL context the test is skipped, and nothing else may be set up.
        if (IsSkipped()) return;
        ResetWorldState();
        // One short WAV, whose data is 400 zero bytes, serves as the sound effect and both music
        // tracks.
        const TBytes wav =
            Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", TBytes(400, 0))});
        Package.Set("soundfx", "hum.wav", std::string(wav.begin(), wav.end()));
        Package.Set("music", "a.wav", std::string(wav.begin(), wav.end()));
        Package.Set("music", "b.wav", std::string(wav.begin(), wav.end()));
        // Both scenes play the same track.
        auto withMusic = [](std::string scene) {
            // "</scene>" is exactly 8 characters, so the music element is inserted just inside the
            // closing tag.
            return scene.insert(scene.size() - 8, "<music>a.wav</music>");
        };
        // Scene 1 uses world1.xml, player z 5 and start event 1; scene 2 uses world2.xml, player z
        // 9 and start event 2.
        Package.Set("xml", "scenes.xml",
                    "<scenes>" + withMusic(Scene("1", "world1.xml", "5", "1")) +
                        withMusic(Scene("2", "world2.xml", "9", "2")) + "</scenes>");
        // Item 1 is a machine at (0, 0, -5) that plays hum.wav from the start; item 2 is a visible
        // box at (3, 0, -5).
        Package.World(ItemXml(1, "Cube", 0, 0, -5,
                              "<sound><playing>true</playing><name>hum.wav</name></sound>",
                              "Machine") +
                      ItemXml(2, "Cube", 3, 0, -5, "<visible>true</visible>", "Box"));
        Package.Set("worlds", "world2.xml", "<world>" + ItemXml(1, "Cube", 0, 0, 0) + "</world>");
        Package.Set("items", "1.xml", ItemDoc("1", "2", "Box"));
        Package.Set("events", "1.xml", EventDoc({{"31", "Courtyard."}}));
        Package.Set("events", "2.xml", EventDoc({{"31", "Cellar."}}));
        // As the tests below observe, event 3 hides the box, asks for scene 2 and says "Going.";
        // event 4 asks for scene 1. Events 5, 6 and 7 act on the music, and event 7 names a track
        // the package lacks.
        Package.Set("events", "3.xml", EventDoc({{"20", "1"}, {"50", "2"}, {"31", "Going."}}));
        Package.Set("events", "4.xml", EventDoc({{"50", "1"}}));
        Package.Set("events", "5.xml", EventDoc({{"68", "b.wav"}}));
        Package.Set("events", "6.xml", EventDoc({{"69"}}));
        Package.Set("events", "7.xml", EventDoc({{"68", "gone.wav"}, {"31", "went on"}}));
        Package.Write(Dir / "game.vrw");
        // The order matters: the package must be loaded before its start scene, and the scene
        // before the game starts.
        WorldState.PackageFileName = Dir / "game.vrw";
        LoadGame();
        LoadScene(WorldState.StartSceneId);
        StartGame();
    }
    void TearDown() override {
        // SetUp may have been skipped before anything was loaded, so FreeGame is called only when
        // a package exists.
        if (WorldState.Package) FreeGame();
        ResetWorldState();
        TGLTest::TearDown();
    }
    // Runs an event as if world item 1 had triggered it, then copies its text into MessageText,
    // where the next frame's start event can replace it.
    void Run(int event) {
        WorldState.CurrentItemNumber = 1;
        WorldState.EventNumber = event;
        RunEvent();
        WorldState.MessageText = WorldState.ResultText;
    }
    // Reads a child of the world item with that id; "-" marks a missing child, and "no item" means
    // no item has that id.
    static std::string Value(int id, const std::string& path) {
        for (const auto& item : WorldState.World->Children())
            if (item->ChildValue("id") == std::to_string(id)) return item->ChildValue(path, "-");
        return "no item";
    }

    TTempDir Dir;
    TGamePackage Package;
};

} // namespace

TEST_F(SceneChangeTest, TheNextFrameStartsTheSceneAndTheSceneLeftIsKeptAsItWasLeft) {
    DrawFrame();
    TAlObject* hum = FindSound(WorldState.Sounds, "hum.wav");
    ASSERT_TRUE(hum);
    EXPECT_TRUE(hum->Playing());
    // The changed yaw shows whether the new scene resets the camera.
    WorldState.Camera->Rotation.Yaw = 40.0f;

    // The event finishes in the scene it began in.
    Run(3);
    // After the event the old world is still current; the change waits for the next frame.
    EXPECT_EQ(WorldState.ResultText, "Going.");
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world1.xml");
    EXPECT_EQ(Value(2, "visible"), "false");
    DrawFrame();
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world2.xml");
    EXPECT_EQ(WorldState.MessageText, "Cellar.");
    // The camera takes scene 2's player start, z 9, and its yaw is reset to 0.
    EXPECT_FLOAT_EQ(WorldState.Camera->Position.Z, 9.0f);
    EXPECT_FLOAT_EQ(WorldState.Camera->Rotation.Yaw, 0.0f);
    // The sounds of the scene left have stopped: their objects are gone.
    EXPECT_FALSE(FindSound(WorldState.Sounds, "hum.wav"));
    // The request is cleared once carried out, so later frames do not change scene again.
    EXPECT_TRUE(WorldState.SceneChange.PendingScene.empty());

    Run(4);
    DrawFrame();
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world1.xml");
    EXPECT_EQ(WorldState.MessageText, "Courtyard.");
    // World1 comes back as it was left, so the box hidden by event 3 stays hidden.
    EXPECT_EQ(Value(2, "visible"), "false") << "the box taken before comes back taken";
    hum = FindSound(WorldState.Sounds, "hum.wav");
    ASSERT_TRUE(hum);
    EXPECT_TRUE(hum->Playing());
    // World2 is kept among the worlds left, ready for a return there.
    EXPECT_EQ(WorldState.SceneChange.LeftWorlds.count("world2.xml"), 1u);
}

TEST_F(SceneChangeTest, MusicFollowsTheScenesAndTheMusicActions) {
    EXPECT_EQ(WorldState.Music.Track(), "a.wav");
    Run(3);
    DrawFrame();
    ASSERT_EQ(WorldState.CurrentWorldEntry, "world2.xml");
    // Both scenes name a.wav, so the track carries over without fading.
    EXPECT_EQ(WorldState.Music.Track(), "a.wav");
    EXPECT_FALSE(WorldState.Music.Fading()) << "the same track plays on";
    Run(5);
    EXPECT_EQ(WorldState.Music.Track(), "b.wav");
    // A fade can only be seen with a sound device; without one the track name alone is checked.
    if (SoundDeviceOpen()) {
        EXPECT_TRUE(WorldState.Music.Fading()) << "a.wav fades out";
    }
    Run(7);
    EXPECT_EQ(WorldState.MessageText, "went on");
    // A track missing from the package leaves the current one playing, and the rest of the event
    // still runs.
    EXPECT_EQ(WorldState.Music.Track(), "b.wav") << "a missing track changes nothing";
    Run(6);
    EXPECT_EQ(WorldState.Music.Track(), "");
}

TEST_F(SceneChangeTest, ADialogOpenWhenTheSceneChangesCloses) {
    Package.Set("dialogs", "1.xml", "<dialog><name>D</name><topics/></dialog>");
    Package.Write(Dir / "game.vrw");
    // The package is reopened with the dialog added, without loading the game again.
    WorldState.Package = std::make_unique<TDataFile>(Dir / "game.vrw");
    WorldState.CurrentItemNumber = 1;
    StartDialog(1);
    ASSERT_TRUE(DialogOpen());
    // The change is requested directly, with no event, while the dialog is open.
    WorldState.SceneChange.PendingScene = "2";
    DrawFrame();
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world2.xml");
}

// The demo's triggers lie flush with the floor: a player walking over them comes within their
// reach, and their collide events fire (the draughty corner speaks, the cellar's steps lead
// up).
class DemoTriggerTest : public TGLTest {};

TEST_F(DemoTriggerTest, TheDemosTriggersFireWhenWalkedInto) {
    const std::string demo = std::string(VRW_BINARY_DIR) + "/demo/demo.vrw";
    if (!std::filesystem::exists(demo)) GTEST_SKIP() << "no demo package at " << demo;
    // In scene 1 the player starts at x -11, z 6, facing yaw 180, and must see the text; in scene
    // 2 it starts at x 0, z 6, facing yaw 0, and must cause a request for scene 1.
    const struct {
        const char* Scene;
        float X, Z, Yaw;
        const char* Heard;
    } cases[] = {{"1", -11, 6, 180, "A cold draught whistles"}, {"2", 0, 6, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scene);
        ResetWorldState();
        WorldState.PackageFileName = demo;
        LoadGame();
        LoadScene(c.Scene);
        StartGame();
        // The height 3.3 puts the player above floor level.
        WorldState.Camera->Position = {c.X, 3.3f, c.Z, 0};
        WorldState.Camera->Rotation.Yaw = c.Yaw;
        WorldState.WalkStep = 0.2f;
        bool fired = false;
        // Up to 60 frames, stopping at the first frame in which the trigger has fired.
        for (int frame = 0; frame < 60 && !fired; ++frame) {
            DrawFrame();
            // An empty Heard selects the scene-change check instead of the message check.
            fired = *c.Heard ? WorldState.MessageText.find(c.Heard) != std::string::npos
                             : WorldState.SceneChange.PendingScene == "1";
        }
        EXPECT_TRUE(fired);
        // Each case loads the package afresh, so the game is freed and the state reset before the
        // next case.
        FreeGame();
        ResetWorldState();
    }
}
