// The verb entries: loading the picked item's verbs, the verb menu's buttons, collisions, and
// the inventory window that selects what "Use Inventory Item" uses.
#include "logic/constevents.h"
#include "tests/logic/LogicFixture.h"

#include <functional>
#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

// One row of the table that LoadItemEventsTest runs: the subject and inventory number it sets, an
// optional change to the package, and what the world state must hold after LoadItemEvents.
struct TLoadCase {
    const char* Name = "";
    int32_t Subject = 0;
    int32_t UseWith = 0;
    // Runs on the fixture's package before Open, so the opened package already holds the replaced
    // or added document.
    std::function<void(TGamePackage&)> Change = nullptr;
    // Expected afterwards.
    int32_t Item = 0;
    // The test sets ResultText to "before" first, so an empty Text means the load must clear it,
    // not leave it alone.
    std::string Text{};
    // Same order as VerbEvents(). A case that leaves Events out expects all six cleared to 0, not
    // the 1..6 the test puts in first.
    std::array<int32_t, 6> Events{}; // look, use, get, talk, inventory, collide
    std::array<bool, 5> Buttons{};   // look, use, get, talk, inventory
    // Checked only when not empty; most cases leave the log unchecked.
    std::string LogHolds{};
};

// Before each load the verbs hold 1..6 and every button is shown, so that what a load
// leaves alone shows.
const TLoadCase LoadCases[] = {
    {.Name = "the subject's document gives name, verbs and buttons",
     .Subject = 5,
     .Item = 1,
     .Text = "Brass key",
     .Events = {11, 0, 12, 0, 13, 0},
     .Buttons = {true, false, true, false, false}},
    {.Name = "a collide event is read when there is one",
     .Subject = 6,
     .Item = 2,
     .Text = "Iron gate",
     .Events = {21, 22, 0, 0, 0, 23},
     .Buttons = {true, true, false, false, false}},
    {.Name = "a world item without a document keeps the last verbs and buttons",
     .Subject = 8,
     .Item = 0,
     .Events = {1, 2, 3, 4, 5, 6},
     .Buttons = {true, true, true, true, true}},
    {.Name = "a document of another world with the same world id is passed over",
     .Subject = 7,
     .Change =
         [](TGamePackage& p) {
             // Adds a document whose verbs are all 9. A load that took it would show 9s, but this
             // case expects item 3 with every event 0 and every button hidden.
             p.Set("items", "10.xml", ItemDoc("10", "7", "Far", Verbs(9, 9, 9, 9, 9), "2"));
         },
     .Item = 3,
     .Text = "Crystal"},
    {.Name = "the inventory entry's document when one is used",
     .Subject = 6,
     .UseWith = 1,
     .Item = 1,
     .Text = "Brass key",
     .Events = {11, 0, 12, 0, 13, 0},
     .Buttons = {true, false, true, false, false}},
    {.Name = "a used document of another world loads nothing and runs nothing",
     .UseWith = 10,
     .Change =
         [](TGamePackage& p) {
             // The same all-9 document, now reached through UseWith 10. The case expects item 10
             // but no text, the 1..6 events kept and all buttons still shown.
             p.Set("items", "10.xml", ItemDoc("10", "7", "Far", Verbs(9, 9, 9, 9, 9), "2"));
         },
     .Item = 10,
     .Buttons = {true, true, true, true, true}},
    {.Name = "an event number that is not a number counts as none",
     .Subject = 5,
     .Change =
         [](TGamePackage& p) {
             // Replaces document 1 with events that are a word, empty, 4 and 0. Only get keeps its
             // number and only its button shows, and the word is logged.
             p.Set("items", "1.xml",
                   ItemDoc("1", "5", "Brass key",
                           "<events><look>one</look><use></use><get>4</get>"
                           "<talk>0</talk></events>"));
         },
     .Item = 1,
     .Text = "Brass key",
     .Events = {0, 0, 4, 0, 0, 0},
     .Buttons = {false, false, true, false, false},
     .LogHolds = "\"events/look\" holds \"one\", which is not an event number"},
};

// gtest prints a parameter through this overload, so a failing case shows its Name rather than a
// dump of the struct's bytes.
void PrintTo(const TLoadCase& c, std::ostream* out) {
    *out << c.Name;
}

class LoadItemEventsTest : public TLogicTest, public testing::WithParamInterface<TLoadCase> {};

// The six verb events in the order of TLoadCase::Events, so one EXPECT_EQ compares them all.
std::array<int32_t, 6> VerbEvents() {
    return {WorldState.LookEvent, WorldState.UseEvent,       WorldState.GetEvent,
            WorldState.TalkEvent, WorldState.InventoryEvent, WorldState.CollideEvent};
}

// The array has five slots filled from index verb - 1, so VerbLook through VerbInventory must be
// the consecutive values 1..5. The Cancel button is not read.
std::array<bool, 5> VerbButtons() {
    std::array<bool, 5> shown{};
    for (int verb = VerbLook; verb <= VerbInventory; ++verb)
        shown[static_cast<size_t>(verb - 1)] =
            WorldState.Gui.VerbMenu.Buttons[static_cast<size_t>(verb)].Shown;
    return shown;
}

} // namespace

TEST_P(LoadItemEventsTest, FindsTheItemAndShowsItsVerbs) {
    const TLoadCase& c = GetParam();
    // The change comes before Open so the opened package sees it.
    if (c.Change) c.Change(Package);
    Open();
    WorldState.SubjectId = c.Subject;
    WorldState.UseWithNumber = c.UseWith;
    // These values are set after Open, so anything Open puts in them cannot hide what the load
    // leaves unchanged.
    WorldState.LookEvent = 1, WorldState.UseEvent = 2, WorldState.GetEvent = 3;
    WorldState.TalkEvent = 4, WorldState.InventoryEvent = 5, WorldState.CollideEvent = 6;
    WorldState.ResultText = "before";
    LoadItemEvents();
    EXPECT_EQ(WorldState.CurrentItemNumber, c.Item);
    EXPECT_EQ(WorldState.ResultText, c.Text);
    // Loading only reads the document; no event may be started by it.
    EXPECT_EQ(WorldState.EventNumber, 0);
    EXPECT_EQ(VerbEvents(), c.Events);
    EXPECT_EQ(VerbButtons(), c.Buttons);
    if (!c.LogHolds.empty()) {
        EXPECT_THAT(Log(), HasSubstr(c.LogHolds));
    }
}

// gtest test names allow only letters, digits and underscores, so cases are named by index (Case0,
// Case1, ...) and not by their Name text.
INSTANTIATE_TEST_SUITE_P(Cases, LoadItemEventsTest, testing::ValuesIn(LoadCases),
                         [](const testing::TestParamInfo<TLoadCase>& param) {
                             return "Case" + std::to_string(param.index);
                         });

namespace {

class VerbTest : public TLogicTest {
protected:
    // The pick: the verb menu opens on the world item with the item's buttons.
    void Pick(int32_t subject, const std::string& name) {
        WorldState.SubjectId = subject;
        WorldState.SubjectName = name;
        DisableVerbButtons();
        LoadItemEvents();
        OpenVerbMenu(100, 300);
    }
    // The player presses and releases a button.
    static void Release(TOGLWindow& window, int index) {
        TOGLButton& button = window.Buttons[static_cast<size_t>(index)];
        ASSERT_NE(button.OnRelease, nullptr);
        button.OnRelease(button);
    }
};

} // namespace

TEST_F(VerbTest, AVerbRunsTheItemsEventAndShowsItsText) {
    // Event 11 is item 5's look event (the first load case), so this is the document Look runs.
    Package.Set("events", "11.xml", EventDoc({{"30"}}));
    Open();
    Pick(5, "Key");
    Release(WorldState.Gui.VerbMenu, VerbLook);
    EXPECT_EQ(WorldState.MessageText, "About Brass key.");
    EXPECT_FALSE(WorldState.Gui.VerbMenu.Shown);
    // The log names the picked SubjectName "Key", while the message uses the document's item name.
    EXPECT_THAT(Log(), HasSubstr("Look Key: event 11: About Brass key."));

    // A verb without an event leaves the item's name; the hidden button still works.
    Pick(5, "Key");
    // Item 5's talk event is 0 and its button is hidden; pressing it still sets the message to the
    // item's name.
    Release(WorldState.Gui.VerbMenu, VerbTalk);
    EXPECT_EQ(WorldState.MessageText, "Brass key");

    // An item without a document: no verb runs anything.
    Pick(8, "Wall");
    // Item 8 has no document, so Look leaves an empty message even though the last pick was item
    // 5.
    Release(WorldState.Gui.VerbMenu, VerbLook);
    EXPECT_EQ(WorldState.MessageText, "");

    Pick(5, "Key");
    Release(WorldState.Gui.VerbMenu, VerbCancel);
    EXPECT_FALSE(WorldState.Gui.VerbMenu.Shown);
}

TEST_F(VerbTest, AnInventoryItemIsUsedOnTheClickedItem) {
    // The key's inventory event opens the gate and uses the key up.
    Package.Set("events", "13.xml",
                EventDoc({{"43", "2"}, {"20", "2"}, {"21"}, {"31", "The gate opens."}}));
    Open();
    AddInventory("1", "Brass key");

    // Nothing selected: the hidden button does nothing at all.
    Pick(6, "Gate");
    WorldState.MessageText = "before";
    // SelectedInventoryId is still empty, so the press neither changes the message nor closes the
    // menu.
    Release(WorldState.Gui.VerbMenu, VerbInventory);
    EXPECT_EQ(WorldState.MessageText, "before");
    EXPECT_TRUE(WorldState.Gui.VerbMenu.Shown);

    // Slot 0 is the only named entry, which selects inventory id "1".
    OpenInventoryList();
    Release(WorldState.Gui.InventoryWindow, 0);
    EXPECT_EQ(WorldState.SelectedInventoryId, "1");

    // On the wrong item the check fails and nothing is used up.
    Pick(5, "Key");
    // Subject 5 is the key itself. Its check fails, the gate stays unchanged and the selection is
    // kept for another try.
    Release(WorldState.Gui.VerbMenu, VerbInventory);
    EXPECT_EQ(WorldState.MessageText, "You cannot do that!");
    EXPECT_EQ(WorldValue(6, "visible"), "-");
    EXPECT_EQ(WorldState.SelectedInventoryId, "1");

    Pick(6, "Gate");
    // Selecting an entry gives the inventory button the entry's name as caption (see VerbNames in
    // the list test).
    EXPECT_TRUE(WorldState.Gui.VerbMenu.Buttons[VerbInventory].Shown);
    EXPECT_EQ(WorldState.Gui.VerbMenu.Buttons[VerbInventory].Caption, "Brass key");
    Release(WorldState.Gui.VerbMenu, VerbInventory);
    EXPECT_EQ(WorldState.MessageText, "The gate opens.");
    EXPECT_EQ(WorldValue(6, "visible"), "false");
    // The used-up key leaves an empty id and name pair in place of the entry rather than removing
    // it.
    EXPECT_EQ(Inventory(), (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
    EXPECT_EQ(WorldState.SelectedInventoryId, "");
    EXPECT_EQ(WorldState.UseWithNumber, 0);
    // The main menu's selected-item caption returns to "-" once the selection is cleared.
    EXPECT_EQ(WorldState.Gui.MainMenu.Buttons[MainSelectedItem].Caption, "-");
    EXPECT_THAT(Log(), HasSubstr("Use Brass key on Gate: event 13: The gate opens."));
}

TEST_F(VerbTest, CollisionsShowTheirTextAndLeaveTheVerbMenuAlone) {
    // Event 23 is item 6's collide event (the second load case).
    Package.Set("events", "23.xml", EventDoc({{"31", "Bump."}}));
    Open();
    Pick(5, "Key");
    // Saved so the check below can show that a collision does not reload the verb buttons.
    const std::array<bool, 5> keyButtons = VerbButtons();

    WorldState.SubjectId = 6;
    CollideWith();
    EXPECT_EQ(WorldState.MessageText, "Bump.");
    EXPECT_TRUE(WorldState.Gui.VerbMenu.Shown);
    EXPECT_EQ(VerbButtons(), keyButtons);

    // An item whose collide event is 0 leaves the message, and so does one without any
    // document, also right after an item that had a collide event.
    WorldState.MessageText = "kept";
    // Item 5's collide event is 0, so nothing runs.
    WorldState.SubjectId = 5;
    CollideWith();
    EXPECT_EQ(WorldState.MessageText, "kept");
    // Item 6 runs its collide event first, so the next step shows that item 8, which has no
    // document, does not run item 6's leftover event.
    WorldState.SubjectId = 6;
    CollideWith();
    WorldState.MessageText = "kept";
    WorldState.SubjectId = 8;
    CollideWith();
    EXPECT_EQ(WorldState.MessageText, "kept");
}

TEST_F(VerbTest, TheInventoryListsNamedEntriesAndSelectsOne) {
    Open();
    AddInventory("1", "Brass key");
    // An empty entry stands for one that was removed. It gets no slot, so Crystal moves to slot 1
    // while its Tag keeps child index 2.
    AddInventory("", "");
    AddInventory("3", "Crystal");
    WorldState.Gui.MainMenu.Shown = true;
    Release(WorldState.Gui.MainMenu, MainInventory);
    const TOGLWindow& window = WorldState.Gui.InventoryWindow;
    EXPECT_TRUE(window.Shown);
    EXPECT_EQ(window.Buttons[0].Caption, "Brass key");
    EXPECT_EQ(window.Buttons[1].Caption, "Crystal");
    EXPECT_EQ(window.Buttons[1].Tag, 2);
    EXPECT_EQ(window.Buttons[2].Caption, "");
    // Slots beyond the named entries have no caption and no handler.
    EXPECT_EQ(window.Buttons[2].OnRelease, nullptr);

    Release(WorldState.Gui.InventoryWindow, 1);
    EXPECT_EQ(WorldState.SelectedInventoryId, "3");
    EXPECT_EQ(WorldState.Gui.MainMenu.Buttons[MainSelectedItem].Caption, "Crystal");
    // VerbNames is global state that selection rewrites, so ResetWorldState must restore it for
    // later tests.
    EXPECT_EQ(VerbNames[VerbInventory], "Crystal");
    EXPECT_FALSE(WorldState.Gui.InventoryWindow.Shown);
    EXPECT_FALSE(WorldState.Gui.MainMenu.Shown);

    ResetWorldState();
    EXPECT_EQ(VerbNames[VerbInventory], "Use Inventory Item");
}

// Beyond ten named entries the last slot turns the page, so every entry can be selected.
TEST_F(VerbTest, EveryInventoryEntryCanBeReached) {
    Open();
    for (int count : {10, 12, 19}) {
        SCOPED_TRACE(count);
        // Each count starts from a new, empty inventory.
        WorldState.Inventory = std::make_unique<TXMLNode>("Inventory");
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            // With an empty entry before each named one, entry i sits at child index 2i - 1. A Tag
            // that held the slot index instead would fail the check below.
            AddInventory("", ""); // a removed entry between each two
            names.push_back("thing " + std::to_string(i));
            AddInventory(std::to_string(i), names.back());
        }
        OpenInventoryList();
        std::vector<std::string> seen;
        const std::vector<TOGLButton>& slots = WorldState.Gui.InventoryWindow.Buttons;
        // Up to ten named entries fit on one page. Beyond that each page lists nine and keeps the
        // last slot for "More...": 12 gives (12 + 8) / 9 = 2 pages, 19 gives 27 / 9 = 3.
        const int pages = count <= 10 ? 1 : (count + 8) / 9;
        for (int page = 1; page <= pages; ++page) {
            for (const TOGLButton& slot : slots) {
                // Skips empty slots and the "More..." slot, which has a handler but a negative
                // Tag.
                if (slot.OnRelease == nullptr || slot.Tag < 0) continue;
                seen.push_back(slot.Caption);
                EXPECT_EQ(WorldState.Inventory->ChildAt(slot.Tag)->ChildValue("Name"),
                          slot.Caption);
            }
            // A single page has no "More..." slot to press.
            if (pages == 1) break;
            EXPECT_EQ(slots.back().Caption,
                      "More... (" + std::to_string(page) + "/" + std::to_string(pages) + ")");
            // slots refers to the window's Buttons, so after this press it reads the next page's
            // captions.
            Release(WorldState.Gui.InventoryWindow, InventorySlots - 1);
        }
        EXPECT_EQ(seen, names);
        // After the last page comes the first again.
        EXPECT_EQ(slots[0].Caption, "thing 1");
    }
}

TEST_F(VerbTest, MainMenuButtonsQuitAndShowTheAboutBox) {
    Open();
    TGuiState& gui = WorldState.Gui;
    Release(gui.MainMenu, MainAbout);
    EXPECT_TRUE(gui.AboutBox.Shown);
    // Button 0 is the about box's only control and closes it.
    Release(gui.AboutBox, 0);
    EXPECT_FALSE(gui.AboutBox.Shown);
    EXPECT_FALSE(WorldState.Quit);
    Release(gui.MainMenu, MainQuit);
    EXPECT_TRUE(WorldState.Quit);
}
