// RunEvent: one event's actions run against the world document and the inventory.
#include "tests/logic/LogicFixture.h"

#include <gmock/gmock.h>
#include <map>

using testing::HasSubstr;

namespace {

using TEntries = std::vector<std::pair<std::string, std::string>>;

// One row of the parameterised test: the actions of event 7, other events it may reach, the state
// set before the run, and what must hold afterwards. Fields left at their defaults still assert
// something, namely that the result text, caption and pending scene are unchanged.
struct TEventCase {
    const char* Name = "";
    // Each action is {do, parameter, step}. A nullopt do means the action has no do element. The
    // do code is compared as text, so "031" and "+31" match nothing. The step does not affect
    // order: actions run in document order.
    std::vector<TAct> Actions{};
    // Further events the case's event may go to, by number.
    std::map<int, std::vector<TAct>> Others{};
    // The actions' parameters are item-events numbers whose documents give a world id. Going by
    // the cases, 1 is the key (world item 5), 2 the gate (world item 6), and 3 gives world item 7.
    // Number 4 names world id 99, which no world item has, 8 has no world_id, and 9 has no
    // document at all. A Subject of 0 makes do 43 without a parameter fail.
    int32_t Subject = 5; // the key's world item; the gate is 6
    // The inventory id selected before the run; empty means nothing is selected, so do 10 and do
    // 21 without a parameter have no entry to act on.
    std::string Selected{};
    // Pairs of item-events id and name, added to the inventory after Open and before the event
    // runs.
    TEntries Before{};
    // Expected afterwards.
    std::string Result = "before";                            // the text the event starts with
    // Each key is a world id, a blank, then a path; the test splits it at the first blank, so "6
    // sound/playing" reads path sound/playing of world item 6.
    std::vector<std::pair<std::string, std::string>> World{}; // "6 sound/playing" -> value
    // Left unset, the inventory is not checked; an empty TEntries asserts that the inventory is
    // empty.
    std::optional<TEntries> Inventory{};
    // Unset means the selection after the run is not checked.
    std::optional<std::string> SelectedAfter{};
    // Always compared. It becomes "-" when do 21 takes the selected entry away, and stays empty
    // when do 21 blanks an entry named by its parameter.
    std::string Caption = ""; // of the main menu's selected-item button
    // A part of the log that must appear; empty skips the log check.
    std::string LogHolds{};
    // Always compared: a scene asked for by do 50 or by a script waits here, and empty means no
    // scene was asked for.
    std::string PendingScene{};
    // Entries of the "scripts" folder, by name.
    std::map<std::string, std::string> Scripts{};
};

// A failing check (40 to 44) ends the event without running the actions after it. Do 43 also sets
// the text "You cannot do that!" when it fails, and when it passes the text becomes the subject's
// world id. A skipped action is logged as "event 7, action N (do X): skipped: ..." and the event
// goes on. Do 11 adds an entry even when an equal one is already there, and a removed item comes
// back as a new entry after the blanked one.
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
     .Actions = {{"31", "kept"}, {"0", "2"}, {"255"}},
     .Result = "kept",
     .World = {{"5 visible", "true"}}},
    // Scripts act through the game's API; whatever becomes of one, the event goes on.
    {.Name = "a script changes the world, the inventory, the text and the scene",
     .Actions = {{"80", "door.lua"}, {"31", "after"}, {"80", "say.lua"}},
     .Result = "said",
     .World = {{"7 visible", "true"}, {"5 position/x", "2.5"}, {"6 color/diffuse/green", "200"},
               {"6 sound/playing", "true"}},
     .Inventory = TEntries{{"3", "Crystal"}, {"", ""}},
     .PendingScene = "2",
     .Scripts = {{"door.lua", "game.setvisible(7, true) game.setposition(5, 2.5, 0, 0)\n"
                               "game.setcolour(6, 0, 200, 0) game.playsound(6)\n"
                               "game.give(3) game.give(1) game.take(1) game.gotoscene('2')"},
                 {"say.lua", "if game.visible(7) and game.has(3) then game.say('said') end"}}},
    {.Name = "a script reads the world",
     .Actions = {{"80", "read.lua"}},
     .Result = "0 0 -5 true false",
     .Scripts = {{"read.lua", "local x, y, z = game.position(6)\n"
                              "game.say(string.format('%g %g %g %s %s', x, y, z,\n"
                              "  tostring(game.visible(5)), tostring(game.visible(7))))"}}},
    {.Name = "a script runs an event",
     .Actions = {{"80", "run.lua"}},
     .Others = {{8, {{"20"}}}},
     .World = {{"5 visible", "false"}},
     .Scripts = {{"run.lua", "game.runevent(8)"}}},
    {.Name = "a script that runs its own event stops the chain there",
     .Actions = {{"31", "ran"}, {"80", "again.lua"}},
     .Result = "ran",
     .LogHolds = "event chain 7 -> 7 stops",
     .Scripts = {{"again.lua", "game.runevent(7)"}}},
    {.Name = "a failing script is logged with its line and the event goes on",
     .Actions = {{"80", "bad.lua"}, {"31", "went on"}},
     .Result = "went on",
     .LogHolds = "script bad.lua stopped: bad.lua:2: world item 42 does not exist",
     .Scripts = {{"bad.lua", "game.setvisible(5, false)\ngame.setvisible(42, true)"}}},
    {.Name = "an endless script is stopped and the event goes on",
     .Actions = {{"80", "loop.lua"}, {"31", "went on"}},
     .Result = "went on",
     .LogHolds = "script loop.lua stopped: loop.lua:1: it ran more than",
     .Scripts = {{"loop.lua", "while true do end"}}},
    {.Name = "a missing script is logged",
     .Actions = {{"80", "none.lua"}, {"80"}, {"31", "went on"}},
     .Result = "went on",
     .LogHolds = "script none.lua is missing"},
    {.Name = "a check script that returns true lets the event go on",
     .Actions = {{"80", "set.lua"}, {"44", "ask.lua"}, {"31", "went on"}},
     .Result = "went on",
     .Scripts = {{"set.lua", "game.set('door', 'open')"},
                 {"ask.lua", "return game.get('door') == 'open'"}}},
    {.Name = "a check script that returns false stops the event",
     .Actions = {{"31", "checked"}, {"44", "ask.lua"}, {"31", "not reached"}},
     .Result = "checked",
     .Scripts = {{"ask.lua", "return game.get('door') == 'open'"}}},
    {.Name = "a check script that fails stops the event",
     .Actions = {{"31", "checked"}, {"44", "ask.lua"}, {"31", "not reached"}},
     .Result = "checked",
     .LogHolds = "script ask.lua does not compile: ask.lua:1:",
     .Scripts = {{"ask.lua", "return return"}}},
    // Where an item is: a check that fails skips the rest of the event, without a text.
    {.Name = "42 passes for an item shown in the world",
     .Actions = {{"42", "2"}, {"31", "went on"}},
     .Result = "went on"},
    {.Name = "42 fails for a hidden item",
     .Actions = {{"31", "checked"}, {"42", "3"}, {"31", "not reached"}},
     .Result = "checked"},
    {.Name = "41 passes for an item in the inventory",
     .Actions = {{"41", "3"}, {"31", "went on"}},
     .Before = {{"1", "Brass key"}, {"3", "Crystal"}},
     .Result = "went on"},
    {.Name = "41 fails for an item whose entry was blanked",
     .Actions = {{"21", "3"}, {"41", "3"}, {"31", "not reached"}},
     .Before = {{"3", "Crystal"}}},
    {.Name = "41 fails for an item only in the world",
     .Actions = {{"41", "2"}, {"31", "not reached"}}},
    {.Name = "40 passes for a hidden item in the inventory",
     .Actions = {{"40", "3"}, {"31", "went on"}},
     .Before = {{"3", "Crystal"}},
     .Result = "went on"},
    {.Name = "40 passes for an item in the world",
     .Actions = {{"40", "2"}, {"31", "went on"}},
     .Result = "went on"},
    {.Name = "40 fails for a hidden item not carried",
     .Actions = {{"40", "3"}, {"31", "not reached"}}},
    {.Name = "42 looks for an item of another scene in that scene's world",
     .Actions = {{"42", "6"}, {"31", "not reached"}}},
    {.Name = "a check without a parameter fails",
     .Actions = {{"41"}, {"31", "not reached"}},
     .LogHolds = "event 7, action 1 (do 41): the check fails: no item-events number (no "
                 "parameter)"},
    {.Name = "a check of a missing item-events document fails",
     .Actions = {{"42", "9"}, {"31", "not reached"}},
     .LogHolds = "(do 42): not in the world: item-events document \"items/9.xml\" is missing"},
    // Animations of mesh items.
    {.Name = "61 stops a mesh item's animation, making its element",
     .Actions = {{"61", "5"}},
     .World = {{"9 animation/playing", "false"}}},
    {.Name = "60 starts it again",
     .Actions = {{"61", "5"}, {"60", "5"}},
     .World = {{"9 animation/playing", "true"}}},
    {.Name = "60 on an item that is no mesh is skipped",
     .Actions = {{"60", "2"}, {"31", "went on"}},
     .Result = "went on",
     .World = {{"6 animation", "-"}},
     .LogHolds = "(do 60): skipped: world item \"6\" is not a mesh item"},
    // Chains of events.
    {.Name = "70 runs the other event, then the rest of this one",
     .Actions = {{"70", "8"}, {"11"}},
     .Others = {{8, {{"31", "from 8"}, {"20"}}}},
     .Result = "from 8",
     .World = {{"5 visible", "false"}},
     .Inventory = TEntries{{"1", "Brass key"}}},
    {.Name = "a failed check in the other event ends only that event",
     .Actions = {{"70", "8"}, {"31", "went on"}},
     .Others = {{8, {{"42", "3"}, {"20"}}}},
     .Result = "went on",
     .World = {{"5 visible", "true"}}},
    {.Name = "an event that comes round again stops the chain with one log line",
     .Actions = {{"70", "8"}, {"31", "not reached"}},
     .Others = {{8, {{"31", "in 8"}, {"70", "7"}, {"31", "not reached"}}}},
     .Result = "in 8",
     .LogHolds = "event chain 7 -> 8 -> 7 stops: event 7 would run inside itself"},
    {.Name = "an event that goes to itself",
     .Actions = {{"70", "7"}, {"31", "not reached"}},
     .LogHolds = "event chain 7 -> 7 stops"},
    {.Name = "70 without an event number is skipped",
     .Actions = {{"70", "x"}, {"31", "went on"}},
     .Result = "went on",
     .LogHolds = "(do 70): skipped: \"x\" is not an event number"},
    // Scenes.
    {.Name = "50 asks for the scene, which waits until the event is over",
     .Actions = {{"50", "2"}, {"31", "went on"}},
     .Result = "went on",
     .PendingScene = "2"},
    {.Name = "50 naming no scene is skipped",
     .Actions = {{"50", "9"}},
     .LogHolds = "(do 50): skipped: no scene has the id \"9\""},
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

// Gives gtest the case's name to print for a failing parameter instead of a dump of its bytes.
void PrintTo(const TEventCase& c, std::ostream* out) {
    *out << c.Name;
}

// Joins the fixture's package and world helpers with the case list as the test parameter.
class EventTest : public TLogicTest, public testing::WithParamInterface<TEventCase> {};

} // namespace

// The events and scripts go into the package first and the package is opened once. The inventory
// and world state are set after Open, immediately before the one event runs.
TEST_P(EventTest, ActionsChangeTheWorldTheInventoryAndTheText) {
    const TEventCase& c = GetParam();
    Package.Set("events", "7.xml", EventDoc(c.Actions));
    for (const auto& [name, source] : c.Scripts) Package.Set("scripts", name, source);
    for (const auto& [number, actions] : c.Others)
        Package.Set("events", std::to_string(number) + ".xml", EventDoc(actions));
    Open();
    for (const auto& [id, name] : c.Before) AddInventory(id, name);
    WorldState.SubjectId = c.Subject;
    WorldState.SelectedInventoryId = c.Selected;
    // Matches the default Result, so a case that never sets a text asserts that the text was left
    // alone.
    WorldState.ResultText = "before";
    // Must match the 7.xml entry above; the expected log lines name "event 7".
    WorldState.EventNumber = 7;
    RunEvent();

    EXPECT_EQ(WorldState.ResultText, c.Result);
    for (const auto& [where, value] : c.World) {
        // Splits "6 sound/playing" into id 6 and path "sound/playing"; std::stoi reads only the
        // digits before the blank.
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
    // Checked for every case, so an action that is not meant to touch the main menu's
    // selected-item caption must leave it empty.
    EXPECT_EQ(WorldState.Gui.MainMenu.Buttons[MainSelectedItem].Caption, c.Caption);
    if (!c.LogHolds.empty()) {
        EXPECT_THAT(Log(), HasSubstr(c.LogHolds));
    }
    EXPECT_EQ(WorldState.SceneChange.PendingScene, c.PendingScene);
    // Whatever the event went to, it is the event that ran.
    EXPECT_EQ(WorldState.EventNumber, 7);
    // No case may end the game. A missing event would set Quit, which is why such events are
    // tested separately below.
    EXPECT_FALSE(WorldState.Quit);
}

// Test names are built from the index as Case0, Case1 and so on, because gtest allows only
// letters, digits and underscores in them and the case names contain blanks.
INSTANTIATE_TEST_SUITE_P(Cases, EventTest, testing::ValuesIn(EventCases),
                         [](const testing::TestParamInfo<TEventCase>& param) {
                             return "Case" + std::to_string(param.index);
                         });

// Event 8 runs do 65 on subject 6 and leaves the sound's Looping at 1. Event 7 runs do 67, which
// clears Looping to 0 and marks the item's sound as playing; no other field of the sound is
// compared.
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
    // An item number or event number of zero or below runs nothing: the text stays "before" and
    // world item 5 stays visible, even though 7.xml would hide it.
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
    // Beep and MessageBox are replaced so that the test can count the beeps and capture the box's
    // text and title without any window.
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
    // The same text that went into the box must also appear in the log.
    EXPECT_THAT(Log(), HasSubstr(box));
}

// A document that is not XML is a damaged package, not a gap in the game's logic.
TEST_F(TLogicTest, ADamagedEventDocumentNamesItsEntry) {
    // The document is cut off inside an action, so reading it throws EGameDataError naming the
    // entry instead of ending the game the way a missing entry does.
    Package.Set("events", "7.xml", "<event><actions><action><do>31");
    Open();
    WorldState.EventNumber = 7;
    try {
        RunEvent();
        // Reached only if RunEvent returned without throwing.
        FAIL() << "no error";
    } catch (const EGameDataError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Package entry \"events/7.xml\""));
    }
}

// A chain may be 32 events deep; the event that would be the 33rd stops it.
TEST_F(TLogicTest, AChainDeeperThan32EventsStops) {
    // Events 100 to 139 each set the text to their own number and then go to the next one. Events
    // 100 to 131 make 32 levels, so 132 would be the 33rd and is stopped, leaving the text "131".
    // Events up to 139 exist, so the stop comes from the depth and not from a missing entry, which
    // is why Quit stays false.
    for (int n = 100; n < 140; ++n)
        Package.Set("events", std::to_string(n) + ".xml",
                    EventDoc({{"31", std::to_string(n)}, {"70", std::to_string(n + 1)}}));
    Open();
    WorldState.EventNumber = 100;
    RunEvent();
    EXPECT_EQ(WorldState.ResultText, "131");
    std::string chain;
    for (int n = 100; n <= 131; ++n) chain += std::to_string(n) + " -> ";
    EXPECT_THAT(Log(), HasSubstr("event chain " + chain +
                                 "132 stops: it would be more than 32 "
                                 "events deep"));
    EXPECT_FALSE(WorldState.Quit);
}

// A goto to an event the package lacks is a missing event like any other.
TEST_F(TLogicTest, AGotoOfAMissingEventEndsTheGame) {
    // Going to the missing event 9 ends the game, and the text stays "before" because the do 31
    // after the goto never runs.
    Package.Set("events", "7.xml", EventDoc({{"70", "9"}, {"31", "not reached"}}));
    Open();
    WorldState.EventNumber = 7;
    WorldState.ResultText = "before";
    RunEvent();
    EXPECT_TRUE(WorldState.Quit);
    EXPECT_EQ(WorldState.ResultText, "before");
    EXPECT_THAT(Log(), HasSubstr("Event 9 cannot run: the package has no entry \"events/9.xml\"."));
}

// An item of a scene the player has left is looked for in that world as the player left it.
TEST_F(TLogicTest, AWorldLeftIsCheckedAsThePlayerLeftIt) {
    // Item-events 6 belongs to the scene of world2.xml. Because a copy of that world is stored as
    // left, the check looks at that copy, where item 3 exists, and passes, so the text "shown" is
    // set.
    Package.Set("events", "7.xml", EventDoc({{"42", "6"}, {"31", "shown"}}));
    Open();
    auto left =
        TXMLStringReader("<world>" + ItemXml(3, "Cube", 0, 0, 0, {}, "Lamp") + "</world>").Parse();
    WorldState.SceneChange.LeftWorlds["world2.xml"] = std::move(left);
    WorldState.EventNumber = 7;
    RunEvent();
    EXPECT_EQ(WorldState.ResultText, "shown");
}
