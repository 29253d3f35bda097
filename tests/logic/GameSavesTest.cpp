// The running game saved and loaded back in the headless context: after a restart, into a
// later version of the package, refused saves that leave the game as it was, and the Save and
// Load window.
#include "logic/GameSaves.h"
#include "engine/vengine.h"
#include "interface/gui.h"
#include "interface/guiSaves.h"
#include "logic/vlogic.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/logic/LogicFixture.h"
#include "tests/support/GLContext.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

std::string Scene(const std::string& id, const std::string& world, const std::string& z,
                  const std::string& startEvent) {
    return "<scene><id>" + id + "</id><name>Scene " + id + "</name><world>" + world +
           "</world><player><position><x>0</x><y>2</y><z>" + z +
           "</z></position></player><onstartevent>" + startEvent + "</onstartevent></scene>";
}

const TSlot Slot1{TSlotKind::Numbered, 1};

class GameSavesTest : public TGLTest {
protected:
    void SetUp() override {
        TGLTest::SetUp();
        if (IsSkipped()) return;
        setenv("XDG_DATA_HOME", (Dir.Path() / "data").c_str(), 1);
        SetProgramLogger(TLogger::Open(Dir / "test"));
        Package.Set(
            "xml", "game.xml",
            "<game><startscene>1</startscene><gameid>savetest</gameid><description>Saves"
            "</description><ui><skin>skin.tga</skin></ui><author><name>T</name></author></game>");
        Package.Set("xml", "scenes.xml",
                    "<scenes>" + Scene("1", "world1.xml", "5", "1") +
                        Scene("2", "world2.xml", "9", "2") + "</scenes>");
        Package.World(
            ItemXml(1, "Cube", 0, 0, -5, "<sound><playing>true</playing></sound>", "Machine") +
            ItemXml(2, "Cube", 3, 0, -5, "<visible>true</visible>", "Box") +
            ItemXml(3, "Cube", -3, 0, -5, "<visible>true</visible>", "Lamp"));
        Package.Set("worlds", "world2.xml", "<world>" + ItemXml(1, "Cube", 0, 0, 0) + "</world>");
        Package.Set("items", "1.xml", ItemDoc("1", "2", "Box"));
        Package.Set("items", "3.xml", ItemDoc("3", "1", "Machine"));
        Package.Set("events", "1.xml", EventDoc({{"31", "Courtyard."}}));
        Package.Set("events", "2.xml", EventDoc({{"31", "Cellar."}}));
        // Take the box, silence the machine, go down.
        Package.Set(
            "events", "3.xml",
            EventDoc({{"20", "1"}, {"11", "1"}, {"66", "3"}, {"50", "2"}, {"31", "Going."}}));
        Package.Set("events", "4.xml", EventDoc({{"50", "1"}}));
        Start();
    }
    void TearDown() override {
        if (WorldState.Package) FreeGame();
        ResetWorldState();
        SetProgramLogger(nullptr);
        unsetenv("XDG_DATA_HOME");
        TGLTest::TearDown();
    }
    // The game from its start, as the player starts it.
    void Start() {
        if (WorldState.Package) FreeGame();
        ResetWorldState();
        fs::remove(Dir / "game.vrw");
        Package.Write(Dir / "game.vrw");
        WorldState.PackageFileName = Dir / "game.vrw";
        LoadGame();
        LoadScene(WorldState.StartSceneId);
        StartGame();
        BuildMenus();
        MarkProgressSaved();
    }
    void Run(int event) {
        WorldState.CurrentItemNumber = 1;
        WorldState.EventNumber = event;
        RunEvent();
        WorldState.MessageText = WorldState.ResultText;
    }
    // Down into the cellar with the box, looking about there.
    void PlayToTheCellar() {
        DrawFrame();
        Run(3);
        DrawFrame();
        ASSERT_EQ(WorldState.CurrentWorldEntry, "world2.xml");
        WorldState.Camera->Position = {1.5f, 2.0f, 7.25f, 0.0f};
        WorldState.Camera->Rotation = {-5.0f, 30.0f, 0.0f, 0.0f};
        WorldState.SelectedInventoryId = "1";
        SetTopicOn(WorldState.Dialogs, {1, 2}, false);
        WorldState.MessageText = "In the cellar.";
    }
    static std::string LeftValue(const std::string& world, int id, const std::string& path) {
        const auto& left = WorldState.SceneChange.LeftWorlds;
        const auto found = left.find(world);
        if (found == left.end()) return "no world";
        for (const auto& item : found->second->FindChild("world")->Children())
            if (item->ChildValue("id") == std::to_string(id)) return item->ChildValue(path, "-");
        return "no item";
    }
    static std::string WorldValue(int id, const std::string& path) {
        for (const auto& item : WorldState.World->Children())
            if (item->ChildValue("id") == std::to_string(id)) return item->ChildValue(path, "-");
        return "no item";
    }
    std::vector<std::pair<std::string, std::string>> Inventory() const {
        std::vector<std::pair<std::string, std::string>> list;
        for (const auto& entry : WorldState.Inventory->Children())
            list.emplace_back(entry->ChildValue("Id"), entry->ChildValue("Name"));
        return list;
    }
    std::string Log() const { return ReadText(Dir / "test.log"); }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TTempDir Dir;
    TGamePackage Package;
};

} // namespace

TEST_F(GameSavesTest, ASavedGameComesBackAfterARestart) {
    EXPECT_FALSE(UnsavedProgress());
    PlayToTheCellar();
    EXPECT_TRUE(UnsavedProgress());
    // What scripts keep: a number with every digit, a text with a quote and a line break.
    WorldState.Variables.SetNumber("coins", 0.1 + 0.2);
    WorldState.Variables.SetText("door", "open \"front\"\nnow");
    const TGameVariables variables = WorldState.Variables;
    EXPECT_EQ(SaveToSlot(Slot1), "Game saved (slot 1).");
    EXPECT_FALSE(UnsavedProgress());
    const std::string path = (Dir.Path() / "data/mossgate/saves/savetest/slot1.xml").string();
    const TSaveGame written = ParseSave(ReadText(path));
    EXPECT_EQ(written.SceneName, "Scene 2");
    EXPECT_EQ(written.Picture.Width, SavePictureWidth);
    // Only what the events changed is kept: the box and the machine, nothing of the lamp.
    ASSERT_EQ(written.Worlds.size(), 2u);
    EXPECT_THAT(written.Worlds[1].Objects,
                ElementsAre(TObjectChanges{"1", {{"sound/playing", "false"}}},
                            TObjectChanges{"2", {{"visible", "false"}}}));

    Start();
    WorldState.Variables.SetNumber("later", 1);
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world1.xml");
    EXPECT_EQ(LoadFromSlot(Slot1), "Game loaded (slot 1).");
    EXPECT_EQ(WorldState.Variables, variables);
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world2.xml");
    EXPECT_EQ(WorldState.Camera->Position, (TCameraPosition{1.5f, 2.0f, 7.25f, 0.0f}));
    EXPECT_EQ(WorldState.Camera->Rotation, (TCameraRotation{-5.0f, 30.0f, 0.0f, 0.0f}));
    EXPECT_THAT(Inventory(), ElementsAre(std::pair<std::string, std::string>{"1", "Box"}));
    EXPECT_EQ(WorldState.SelectedInventoryId, "1");
    EXPECT_EQ(WorldState.MessageText, "In the cellar.");
    EXPECT_EQ(WorldState.Dialogs.Topics, (std::map<TTopicRef, bool>{{{1, 2}, false}}));
    EXPECT_EQ(LeftValue("world1.xml", 2, "visible"), "false");
    EXPECT_FALSE(UnsavedProgress());

    // Back up: the courtyard as it was left before the save, its machine silent.
    Run(4);
    DrawFrame();
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world1.xml");
    EXPECT_EQ(WorldState.MessageText, "Courtyard.");
    EXPECT_EQ(WorldValue(2, "visible"), "false");
    EXPECT_EQ(WorldValue(1, "sound/playing"), "false");
    EXPECT_EQ(WorldValue(3, "visible"), "true");
}

// The author ships a new version: the box (changed by the save) is gone from the world, a
// statue is new, the box's item document is gone. What remains is restored, the rest
// reported.
TEST_F(GameSavesTest, ASaveLoadsIntoALaterVersionOfTheGame) {
    PlayToTheCellar();
    SaveToSlot(Slot1, false);
    FreeGame();
    Package.World(
        ItemXml(1, "Cube", 0, 0, -5, "<sound><playing>true</playing></sound>", "Machine") +
        ItemXml(4, "Cube", 6, 0, -5, "<visible>true</visible>", "Statue"));
    Package.Leave("items", "1.xml");
    Start();
    EXPECT_EQ(LoadFromSlot(Slot1),
              "Box is no longer in this version of the game and has left your inventory.");
    EXPECT_EQ(WorldState.MessageText,
              "Box is no longer in this version of the game and has left your inventory.");
    EXPECT_THAT(Inventory(), IsEmpty());
    EXPECT_EQ(WorldState.SelectedInventoryId, "");
    EXPECT_EQ(LeftValue("world1.xml", 1, "sound/playing"), "false");
    EXPECT_EQ(LeftValue("world1.xml", 4, "visible"), "true");
    EXPECT_EQ(LeftValue("world1.xml", 2, "visible"), "no item");
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("worlds/world1.xml: object 2 is no longer in the game; its "
                               "changes are dropped"));
    EXPECT_THAT(log, HasSubstr("inventory entry Box (item-events 1) dropped"));
}

TEST_F(GameSavesTest, ARefusedSaveLeavesTheGameAsItWas) {
    PlayToTheCellar();
    TSaveGame good = CaptureGame();
    const std::string folder = RunningSavesFolder();
    auto write = [&](const std::string& name, const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    };
    TSaveGame other = good, gone = good;
    other.GameId = "another";
    gone.SceneId = "9";
    gone.SceneName = "The attic";
    const std::string text = SaveDocumentText(good);
    std::string later = text;
    later.replace(later.find("<format>1<"), 10, "<format>2<");
    write("slot2.xml", SaveDocumentText(other));
    write("slot3.xml", later);
    write("slot4.xml", text.substr(0, text.size() - 40));
    write("slot5.xml", SaveDocumentText(gone));
    write("slot6.xml",
          "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]><save>&a;</save>");
    const struct {
        int Slot;
        const char* Message;
    } cases[] = {
        {2, "This save belongs to another game (\"another\"), not to this one."},
        {3, "This save was made by a later version of Mossgate (save format 2) and cannot be "
            "loaded here."},
        {4, "This save is damaged ("},
        {5, "This save is in the scene \"The attic\", which this version of the game no longer "
            "has."},
        {6, "This save is damaged ("},
        {7, "There is no save in slot 7."},
    };
    // Something to see taken away if a refusal were to touch the game.
    WorldState.Camera->Position.X = 4.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Slot);
        try {
            LoadFromSlot({TSlotKind::Numbered, c.Slot});
            ADD_FAILURE() << "loaded";
        } catch (const ESaveRefused& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Message));
        }
        EXPECT_EQ(WorldState.CurrentWorldEntry, "world2.xml");
        EXPECT_FLOAT_EQ(WorldState.Camera->Position.X, 4.0f);
        EXPECT_THAT(Inventory(), ElementsAre(std::pair<std::string, std::string>{"1", "Box"}));
        EXPECT_EQ(LeftValue("world1.xml", 2, "visible"), "false");
    }
    // The package is never written: a save is no package entry.
    EXPECT_FALSE(WorldState.Package->EntryExists("saves", "slot1.xml"));
}

// The window as the player's clicks reach it: a cell is chosen, then the button below.
class SlotWindowTest : public GameSavesTest {
protected:
    // A press and release at a point given in window units of the slot window.
    static void ClickAt(int32_t x, int32_t y) {
        WorldState.Mouse.X = slotwindow::X + x;
        WorldState.Mouse.Y = InterfaceHeight - TitleOffset - (slotwindow::Y + y);
        InterfacePress();
        InterfaceRelease();
    }
    static void ClickCell(int index) {
        using namespace slotwindow;
        ClickAt(Margin + index % Columns * CellWidth + CellWidth / 2,
                GridTop + index / Columns * CellHeight + CellHeight / 2);
    }
    static void ClickAction() {
        using namespace slotwindow;
        ClickAt(Width - Margin - 2 * ButtonWidth - 8 + ButtonWidth / 2,
                BottomRowTop + ButtonHeight / 2);
    }
};

TEST_F(SlotWindowTest, SavesIntoTheChosenSlotAndAsksBeforeALoadThrowsProgressAway) {
    PlayToTheCellar();
    OpenSlotWindow(TSlotWindowMode::Save);
    EXPECT_EQ(WorldState.Gui.Slots.Entries.size(), 10u);
    ClickAction();
    EXPECT_EQ(SlotWindowNote(), "Choose a slot first.");
    ClickCell(2);
    EXPECT_EQ(SlotWindowNote(), "Slot 3 is empty.");
    ClickAction();
    EXPECT_FALSE(SlotWindowOpen());
    EXPECT_EQ(WorldState.MessageText, "Game saved (slot 3).");

    // More progress, then the load: the window asks first.
    Run(4);
    DrawFrame();
    OpenSlotWindow(TSlotWindowMode::Load);
    ASSERT_EQ(WorldState.Gui.Slots.Entries.size(), 12u);
    EXPECT_NE(WorldState.Gui.Slots.Pictures[2], 0u);
    EXPECT_EQ(WorldState.Gui.Slots.Pictures[0], 0u);
    ClickCell(2);
    EXPECT_THAT(SlotWindowNote(), HasSubstr("Slot 3: Scene 2, saved "));
    ClickAction();
    EXPECT_EQ(SlotWindowNote(), "Loading throws away what you have done since you last saved.");
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world1.xml");
    // While it is open, a click reaches nothing behind it.
    WorldState.Mouse = {5, 5, 0};
    InterfacePress();
    InterfaceRelease();
    EXPECT_TRUE(SlotWindowOpen());
    ClickAction();
    EXPECT_FALSE(SlotWindowOpen());
    EXPECT_EQ(WorldState.CurrentWorldEntry, "world2.xml");

    // An empty slot cannot be loaded; without progress since, a load asks nothing.
    OpenSlotWindow(TSlotWindowMode::Load);
    ClickCell(0);
    ClickAction();
    EXPECT_EQ(SlotWindowNote(), "Slot 1 is empty.");
    ClickCell(2);
    ClickAction();
    EXPECT_FALSE(SlotWindowOpen());
}

// The demo saved with the key in the inventory, then changed with vrw as an author's update
// would change it: the key (whose taking the save holds) gone from the courtyard and from the
// items, a statue new. The load keeps what it can and says what is gone.
TEST_F(GameSavesTest, ADemoSaveSurvivesAnUpdateMadeWithVrw) {
    const std::string demo = std::string(VRW_BINARY_DIR) + "/demo/demo.vrw";
    if (!fs::exists(demo)) GTEST_SKIP() << "no demo package at " << demo;
    const std::string package = Dir / "demo.vrw";
    fs::copy_file(demo, package);
    auto startDemo = [&] {
        if (WorldState.Package) FreeGame();
        ResetWorldState();
        WorldState.PackageFileName = package;
        LoadGame();
        LoadScene(WorldState.StartSceneId);
        StartGame();
        BuildMenus();
    };
    startDemo();
    // "Get" on the brass key (item-events 1, world item 15).
    WorldState.CurrentItemNumber = 1;
    WorldState.SubjectId = 15;
    WorldState.ItemName = "Brass key";
    WorldState.EventNumber = 3;
    RunEvent();
    ASSERT_THAT(Inventory(), ElementsAre(std::pair<std::string, std::string>{"1", "Brass key"}));
    WorldState.Camera->Position = {2.0f, 3.3f, -4.0f, 0.0f};
    SaveToSlot(Slot1, false);
    FreeGame();

    const std::string vrw = VRW_TOOL;
    ASSERT_EQ(std::system((vrw + " delete " + package + " items 1.xml").c_str()), 0);
    ASSERT_EQ(
        std::system((vrw + " cat " + package + " worlds world1.xml > " + (Dir / "w.xml")).c_str()),
        0);
    std::string world = ReadText(Dir / "w.xml");
    const size_t key = world.find("<id>15</id>");
    ASSERT_NE(key, std::string::npos);
    const size_t from = world.rfind("<object>", key);
    const size_t to = world.find("</object>", key) + 9;
    world.erase(from, to - from);
    world.insert(world.rfind("</world>"), ItemXml(99, "Cube", 4, 0, -4, {}, "Statue"));
    std::ofstream(Dir / "w.xml", std::ios::binary | std::ios::trunc) << world;
    ASSERT_EQ(
        std::system((vrw + " add " + package + " worlds world1.xml " + (Dir / "w.xml")).c_str()),
        0);

    startDemo();
    EXPECT_EQ(LoadFromSlot(Slot1),
              "Brass key is no longer in this version of the game and has left your inventory.");
    EXPECT_THAT(Inventory(), IsEmpty());
    EXPECT_EQ(WorldValue(15, "visible"), "no item");
    EXPECT_EQ(WorldValue(99, "name"), "Statue");
    EXPECT_FLOAT_EQ(WorldState.Camera->Position.Z, -4.0f);
    EXPECT_THAT(Log(), HasSubstr("worlds/world1.xml: object 15 is no longer in the game"));
    // The game goes on: the frame draws the world as it is now.
    DrawFrame();
}
