// RunEvent: one event's actions run against the world document and the inventory.
#include "tests/logic/LogicFixture.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

using TEntries = std::vector<std::pair<std::string, std::string>>;

struct TEventCase {
    const char* Name = "";
    std::vector<TAct> Actions{};
    int32_t Subject = 5; // the key's world item; the gate is 6
    std::string Selected{};
    TEntries Before{};
    // Expected afterwards.
    std::string Result = "before";                            // the text the event starts with
    std::vector<std::pair<std::string, std::string>> World{}; // "6 sound/playing" -> value
    std::optional<TEntries> Inventory{};
    std::optional<std::string> SelectedAfter{};
    std::string Caption = ""; // of the main menu's selected-item button
    std::string LogHolds{};
};

const TEventCase EventCases[] = {
    {.Name = "a later text replaces an earlier one",
     .Actions = {{"31", "Hello"}, {"30"}},
     .Result = "About Brass key."},
    {.Name = "display text without a parameter empties the text",
     .Actions = {{"31", "Hello"}, {"31"}},
     .Result = ""},
    {.Name = "actions run in document order, whatever their steps say",
     .Actions = {{"31", "first", "2"}, {"31", "second", "1"}, {"31", "third", "1"}},
     .Result = "third"},
    {.Name = "a do text is compared as text: 031 is no action",
     .Actions = {{"31", "kept"}, {"031", "no"}, {"+31", "no"}},
     .Result = "kept"},
    {.Name = "actions the player does not carry out change nothing",
     .Actions = {{"31", "kept"}, {"42", "2"}, {"50", "2"}, {"0"}, {"99"}},
     .Result = "kept",
     .World = {{"5 visible", "true"}}},
    {.Name = "43 passes: the text is the item's world id until a later text",
     .Actions = {{"43", "2"}, {"20"}},
     .Subject = 6,
     .Result = "6",
     .World = {{"6 visible", "false"}}},
    {.Name = "43 fails on another world item and stops the event",
     .Actions = {{"65", "2"}, {"43", "2"}, {"20"}, {"31", "not reached"}},
     .Result = "You cannot do that!",
     .World = {{"6 sound/playing", "true"}, {"5 visible", "true"}}},
    {.Name = "43 without a parameter always fails",
     .Actions = {{"43"}, {"31", "not reached"}},
     .Subject = 0,
     .Result = "You cannot do that!"},
    {.Name = "43 whose item-events document is missing fails",
     .Actions = {{"43", "9"}, {"31", "not reached"}},
     .Result = "You cannot do that!",
     .LogHolds = "event 7, action 1 (do 43): the check fails: item-events document "
                 "\"items/9.xml\" is missing"},
    {.Name = "11 puts the current item into the inventory, without a duplicate check",
     .Actions = {{"11"}, {"11"}},
     .Before = {{"3", "Crystal"}},
     .Inventory = TEntries{{"3", "Crystal"}, {"1", "Brass key"}, {"1", "Brass key"}}},
    {.Name = "11 with a parameter puts that item in",
     .Actions = {{"11", "3"}},
     .Inventory = TEntries{{"3", "Crystal"}}},
    {.Name = "21 blanks the selected entry in place and clears the selection",
     .Actions = {{"21"}},
     .Selected = "1",
     .Before = {{"3", "Crystal"}, {"1", "Brass key"}, {"2", "Iron gate"}},
     .Inventory = TEntries{{"3", "Crystal"}, {"", ""}, {"2", "Iron gate"}},
     .SelectedAfter = "",
     .Caption = "-"},
    {.Name = "21 with nothing selected changes only the caption",
     .Actions = {{"21"}},
     .Before = {{"1", "Brass key"}},
     .Inventory = TEntries{{"1", "Brass key"}},
     .SelectedAfter = "",
     .Caption = "-"},
    {.Name = "21 with a parameter blanks that entry; the caption stays",
     .Actions = {{"21", "3"}},
     .Selected = "1",
     .Before = {{"1", "Brass key"}, {"3", "Crystal"}},
     .Inventory = TEntries{{"1", "Brass key"}, {"", ""}},
     .SelectedAfter = ""},
    {.Name = "an item removed and put back gets a new entry; the blank one stays",
     .Actions = {{"21"}, {"11"}},
     .Selected = "1",
     .Before = {{"1", "Brass key"}},
     .Inventory = TEntries{{"", ""}, {"1", "Brass key"}},
     .Caption = "-"},
    {.Name = "20 hides the subject, with a parameter that item (appending visible)",
     .Actions = {{"20"}, {"20", "2"}},
     .World = {{"5 visible", "false"}, {"6 visible", "false"}}},
    {.Name = "10 shows the selected entry's world item",
     .Actions = {{"10"}},
     .Selected = "3",
     .Before = {{"3", "Crystal"}},
     .World = {{"7 visible", "true"}},
     .Inventory = TEntries{{"3", "Crystal"}}},
    {.Name = "10 with a parameter shows that item",
     .Actions = {{"10", "3"}},
     .World = {{"7 visible", "true"}}},
    {.Name = "65 starts the subject's sound",
     .Actions = {{"65"}},
     .Subject = 6,
     .World = {{"6 sound/playing", "true"}}},
    {.Name = "66 with a parameter",
     .Actions = {{"65", "2"}, {"66", "2"}},
     .World = {{"6 sound/playing", "false"}}},
    {.Name = "67 on an item without a sound appends playing to the item itself",
     .Actions = {{"67", "3"}},
     .World = {{"7 playing", "true"}, {"7 sound", "-"}}},
    // Skipped actions: the game goes on and the log says which and why.
    {.Name = "a parameter naming a missing item-events document skips the action",
     .Actions = {{"20", "9"}, {"31", "went on"}},
     .Result = "went on",
     .World = {{"5 visible", "true"}},
     .LogHolds = "event 7, action 1 (do 20): skipped: item-events document \"items/9.xml\" "
                 "is missing"},
    {.Name = "an action without do is skipped",
     .Actions = {{std::nullopt, "x"}, {"31", "went on"}},
     .Result = "went on",
     .LogHolds = "event 7, action 1: skipped: it has no \"do\" element"},
    {.Name = "a world id that names no world item skips the action",
     .Actions = {{"20", "4"}, {"31", "went on"}},
     .Result = "went on",
     .LogHolds = "event 7, action 1 (do 20): skipped: no world item has the id \"99\""},
    {.Name = "an item-events document without world_id skips the action",
     .Actions = {{"67", "8"}},
     .LogHolds = "(do 67): skipped: item-events document \"items/8.xml\" has no \"world_id\""},
    {.Name = "10 with nothing selected and no parameter is skipped",
     .Actions = {{"10"}, {"31", "went on"}},
     .Result = "went on",
     .LogHolds = "(do 10): skipped: no item-events number"},
    {.Name = "11 with a missing document puts nothing in",
     .Actions = {{"11", "9"}},
     .Inventory = TEntries{},
     .LogHolds = "(do 11): skipped: item-events document \"items/9.xml\" is missing"},
};

void PrintTo(const TEventCase& c, std::ostream* out) {
    *out << c.Name;
}

class EventTest : public TLogicTest, public testing::WithParamInterface<TEventCase> {};

} // namespace

TEST_P(EventTest, ActionsChangeTheWorldTheInventoryAndTheText) {
    const TEventCase& c = GetParam();
    Package.Set("events", "7.xml", EventDoc(c.Actions));
    Open();
    for (const auto& [id, name] : c.Before) AddInventory(id, name);
    WorldState.SubjectId = c.Subject;
    WorldState.SelectedInventoryId = c.Selected;
    WorldState.ResultText = "before";
    WorldState.EventNumber = 7;
    RunEvent();

    EXPECT_EQ(WorldState.ResultText, c.Result);
    for (const auto& [where, value] : c.World) {
        const size_t blank = where.find(' ');
        EXPECT_EQ(WorldValue(std::stoi(where.substr(0, blank)), where.substr(blank + 1)), value)
            << where;
    }
    if (c.Inventory) {
        EXPECT_EQ(Inventory(), *c.Inventory);
    }
    if (c.SelectedAfter) {
        EXPECT_EQ(WorldState.SelectedInventoryId, *c.SelectedAfter);
    }
    EXPECT_EQ(WorldState.Gui.MainMenu.Buttons[MainSelectedItem].Caption, c.Caption);
    if (!c.LogHolds.empty()) {
        EXPECT_THAT(Log(), HasSubstr(c.LogHolds));
    }
    EXPECT_FALSE(WorldState.Quit);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventTest, testing::ValuesIn(EventCases),
                         [](const testing::TestParamInfo<TEventCase>& param) {
                             return "Case" + std::to_string(param.index);
                         });

TEST_F(TLogicTest, PlayingASoundOnceClearsItsLoopFlagAndOnlyThat) {
    Package.Set("events", "7.xml", EventDoc({{"67"}}));
    Package.Set("events", "8.xml", EventDoc({{"65"}}));
    Open();
    WorldState.Sounds.push_back(std::make_unique<TAlObject>());
    TAlObject& door = *WorldState.Sounds.back();
    door.Name = "door.wav";
    door.Looping = 1;
    WorldState.SubjectId = 6;
    WorldState.EventNumber = 8;
    RunEvent();
    EXPECT_EQ(door.Looping, 1);
    WorldState.EventNumber = 7;
    RunEvent();
    EXPECT_EQ(door.Looping, 0);
    EXPECT_EQ(WorldValue(6, "sound/playing"), "true");
}

TEST_F(TLogicTest, NoItemOrNoEventRunsNothing) {
    Package.Set("events", "7.xml", EventDoc({{"20"}, {"31", "ran"}}));
    Open();
    for (const auto& [item, event] : {std::pair{0, 7}, {1, 0}, {-1, 7}, {1, -7}}) {
        WorldState.CurrentItemNumber = item;
        WorldState.EventNumber = event;
        WorldState.ResultText = "before";
        RunEvent();
        EXPECT_EQ(WorldState.ResultText, "before");
        EXPECT_EQ(WorldValue(5, "visible"), "true");
    }
}

// A missing events entry ends the game with the beep, and says which entry is missing.
TEST_F(TLogicTest, AMissingEventEndsTheGameAndNamesTheEntry) {
    Open();
    int beeps = 0;
    std::string box, caption;
    WorldState.Beep = [&] { ++beeps; };
    WorldState.MessageBox = [&](const std::string& text, const std::string& title) {
        box = text;
        caption = title;
    };
    WorldState.EventNumber = 7;
    RunEvent();
    EXPECT_TRUE(WorldState.Quit);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(box, "Event 7 cannot run: the package has no entry \"events/7.xml\".");
    EXPECT_EQ(caption, "Error");
    EXPECT_THAT(Log(), HasSubstr(box));
}

// A document that is not XML is a damaged package, not a gap in the game's logic.
TEST_F(TLogicTest, ADamagedEventDocumentNamesItsEntry) {
    Package.Set("events", "7.xml", "<event><actions><action><do>31");
    Open();
    WorldState.EventNumber = 7;
    try {
        RunEvent();
        FAIL() << "no error";
    } catch (const EGameDataError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Package entry \"events/7.xml\""));
    }
}
