// The event pages, the action grid with its in-place editors and the item's verbs, driven
// through the form's widgets; what they store is read back from the package file. Also the
// work around them: undo of every written change and the problems panel.
#include "editor/AssetLibrary.h"
#include "editor/EditorTemplates.h"
#include "editor/EntryWrites.h"
#include "editor/EventDocs.h"
#include "editor/MediaDocs.h"
#include "tests/editor/EditorSession.h"

#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QUndoStack>
#include <algorithm>

using namespace edtest;

namespace {

// The description is "About " plus the name, which the General tab test reads back; the actions
// text is spliced in unchanged.
std::string EventXml(const std::string& id, const std::string& name,
                     const std::string& actions = "") {
    return "<?xml version=\"1.0\"?>\r\n<event><id>" + id + "</id><name>" + name +
           "</name><description>About " + name + "</description><actions>" + actions +
           "</actions></event>\r\n";
}

std::string Action(const std::string& code, const std::string& parameter = "<none>") {
    return "<action><do>" + code + "</do><step>1</step>" +
           (parameter == "<none>" ? "" : "<parameter>" + parameter + "</parameter>") + "</action>";
}

// Each item is placed in world 1 with a world_id equal to its own id; the verbs text is spliced
// into the events element unchanged.
std::string ItemDocument(const std::string& id, const std::string& name,
                         const std::string& events) {
    return "<?xml version=\"1.0\"?>\r\n<item><id>" + id + "</id><name>" + name +
           "</name><description>A " + name + "</description><world>1</world><world_id>" + id +
           "</world_id><events>" + events + "</events></item>\r\n";
}

std::vector<std::string> ComboTexts(const QComboBox& box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box.count(); ++i) texts.push_back(box.itemText(i).toStdString());
    return texts;
}

// Always three columns; a missing cell is shown as "<no cell>", so a row without an item differs
// from one whose cell text is empty.
std::vector<std::vector<std::string>> GridRows(const QTableWidget& grid) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 3; ++c)
            row.push_back(grid.item(r, c) ? grid.item(r, c)->text().toStdString() : "<no cell>");
        rows.push_back(row);
    }
    return rows;
}

// The do and parameter texts of every action in an events entry of a package file.
std::vector<std::vector<std::string>> StoredActions(const std::string& package,
                                                    const std::string& entry) {
    // A missing entry returns the single row {"<no entry>"}, so any comparison with an expected
    // list fails instead of passing as empty.
    TDataFile file(package);
    TMemoryStream text;
    if (file.ReadEntry("events", entry, text) < 0) return {{"<no entry>"}};
    const auto root = TXMLStringReader(text.AsString()).Parse();
    std::vector<std::vector<std::string>> actions;
    if (const TXMLNode* list = root->FindPath("event/actions")) {
        for (const auto& action : list->Children())
            actions.push_back({action->ChildValue("do"), action->ChildValue("step"),
                               action->ChildValue("parameter", "<none>")});
    }
    return actions;
}

// A user's choice of entry index in a drop-down.
void Choose(QComboBox* box, int index) {
    // Emitting activated by hand runs the handlers that a real choice would trigger, which
    // setCurrentIndex alone does not do.
    box->setCurrentIndex(index);
    emit box->activated(index);
    Settle();
}

} // namespace

class EventsTest : public TEditorSession {
protected:
    // Event creation reads from a template, so the directory is set to the build tree's
    // editor/templates before each test and cleared again after it.
    void SetUp() override {
        TEditorSession::SetUp();
        SetTemplateDirectory(std::string(VRW_BINARY_DIR) + "/editor/templates");
    }
    void TearDown() override {
        SetTemplateDirectory("");
        TEditorSession::TearDown();
    }
    // A package with the items Box (1) and Key (2) and the given events.
    std::string GameWith(const std::vector<std::pair<std::string, std::string>>& events) {
        // Both items have Look set to event 0, so they start with no event of their own.
        TGamePackage game;
        game.Set("items", "1.xml", ItemDocument("1", "Box", "<look>0</look>"))
            .Set("items", "2.xml", ItemDocument("2", "Key", "<look>0</look>"));
        for (const auto& [entry, text] : events) game.Set("events", entry, text);
        return Write(game);
    }
    // Shows tab page of tabs as a click on its tab does.
    void ClickTab(QTabWidget* tabs, QWidget* page) {
        // The click lands in the middle of the page's tab, so the tab bar's own handlers run as
        // they would for a user.
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
        Settle();
    }
    // The event is chosen by its child index under the Events node, and the test stops if the
    // Actions tab did not come up.
    void ShowActions(int event) {
        Click(NodeEvents, event);
        ClickTab(Form->PCEvents, Form->TsEvActions);
        ASSERT_EQ(Form->PCEvents->currentWidget(), Form->TsEvActions);
    }
    void Command(const char* name) {
        // at() throws std::out_of_range for a command name that the form does not have.
        Form->ActionCommands.at(name)->trigger();
        Settle();
    }
    // Clicks the node of a package entry: a rewritten entry moves to the package's end, and
    // the tree lists entries in package order.
    void ClickEntry(TTreeNode top, const std::string& entry) {
        // Nodes are matched on the entry name stored under NodeDataRole, not on their caption;
        // when none matches, the test records a failure and goes on.
        for (int i = 0; i < Top(top)->childCount(); ++i)
            if (Top(top)->child(i)->data(0, NodeDataRole).toString().toStdString() == entry)
                return Click(top, i);
        ADD_FAILURE() << "no node for " << entry;
    }
    void FocusCell(int row, int column) {
        // The grid gets focus first so that the cell change is handled as it would be inside a
        // focused grid.
        Form->GeActions->setFocus();
        Form->GeActions->setCurrentCell(row, column);
        Settle();
    }
};

TEST_F(EventsTest, CreatingAnEventNumbersItAfterTheLargestNumberAndListsIt) {
    const struct {
        const char* Name;
        std::vector<std::string> Existing;
        const char* Entry;
        const char* Number;
    } cases[] = {
        {"the first event", {}, "1.xml", "1"},
        {"after 1, 2 and 7", {"1.xml", "2.xml", "7.xml"}, "8.xml", "8"},
    };
    // The new-event field starts out with the text "Event Name".
    EXPECT_EQ(Form->neweventE->text(), "Event Name");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<std::string, std::string>> events;
        for (const std::string& entry : c.Existing)
            events.push_back({entry, EventXml(entry.substr(0, entry.size() - 4), "Old")});
        const std::string package = GameWith(events);
        Open(package);
        Click(NodeEvents);
        ASSERT_EQ(Page(), Form->TSCreateEvent);
        TypeInto(Form->neweventE, "Take the box");
        QTest::mouseClick(Form->neweventB, Qt::LeftButton);
        Settle();

        EXPECT_EQ(ValueIn(package, "events", c.Entry, "event/id"), c.Number);
        EXPECT_EQ(ValueIn(package, "events", c.Entry, "event/name"), "Take the box");
        // The template's description is "Add an description for " followed by the name.
        EXPECT_EQ(ValueIn(package, "events", c.Entry, "event/description"),
                  "Add an description for Take the box");
        // The actions element must exist, even while it is still empty.
        EXPECT_NE(ValueIn(package, "events", c.Entry, "event/actions"), "<no element>");
        ASSERT_EQ(Top(NodeEvents)->childCount(), static_cast<int>(c.Existing.size()) + 1);
        EXPECT_EQ(ChildTexts(NodeEvents).back(), "Take the box");
        // Contains checks each line separately, so the order of these log lines is not tested.
        for (const std::string& line : std::vector<std::string>{
                 "about to create a new eventnode IN : editor",
                 "hoogste event nummer " + std::string(c.Number) + " IN : editor",
                 std::string("read from template"), std::string("saved in datafile")})
            EXPECT_TRUE(Contains(Log(), line)) << line;
        // The new node opens the new event.
        Click(NodeEvents, static_cast<int>(c.Existing.size()));
        // The current event entry holds the number alone, without ".xml".
        EXPECT_EQ(EditorState.CurrentEventEntry, c.Number);
        EXPECT_EQ(Form->GEName->text(), "Take the box");
    }
    EXPECT_TRUE(Answers->Texts.empty());
}

// An entry such as "intro.xml" has no number, so neither a count-based 2.xml nor 10.xml, one past
// its id 9, may be created, and exactly one message naming it is shown.
TEST_F(EventsTest, AnEventsEntryThatIsNoNumberStopsTheCreateStep) {
    const std::string package =
        GameWith({{"1.xml", EventXml("1", "One")}, {"intro.xml", EventXml("9", "Intro")}});
    Open(package);
    // Cleared so that only messages raised by the create step are counted.
    Answers->Texts.clear();
    Click(NodeEvents);
    QTest::mouseClick(Form->neweventB, Qt::LeftButton);
    Settle();
    ASSERT_EQ(Answers->Texts.size(), 1u);
    EXPECT_TRUE(Contains(Answers->Texts[0], "intro.xml"));
    EXPECT_FALSE(HasEntry(package, "events", "2.xml"));
    EXPECT_FALSE(HasEntry(package, "events", "10.xml"));
}

TEST_F(EventsTest, TheGridFollowsAppendsAndDeletesAndLeavingTheTabStoresAndReloads) {
    const std::string package = GameWith({{"3.xml", EventXml("3", "Empty")}});
    Open(package);
    ShowActions(0);
    EXPECT_EQ(Form->GeActions->rowCount(), 0);
    EXPECT_EQ(Form->GeActions->columnCount(), 3);

    // Each command appends one action.
    const char* commands[] = {
        "Iteminworld2", "Itemininventory2", "Iteminworld1",      "Itemininventory1", "Name1",
        "Description1", "Ifitemisinworld1", "Ifitemusedwithis1", "Sound1",           "SoundOnce1",
        "Sound2"};
    for (const char* command : commands) Command(command);
    // Each row holds code, name and parameter; code 43 is listed with an empty name.
    const std::vector<std::vector<std::string>> appended = {
        {"10", "place item in world", ""},
        {"11", "place item in inventory", ""},
        {"20", "remove item from world", ""},
        {"21", "remove item from inventory", ""},
        {"31", "display text", ""},
        {"30", "display description", ""},
        {"42", "is object in world", ""},
        {"43", "", ""},
        {"65", "play sound:", ""},
        {"67", "play sound once:", ""},
        {"66", "stop sound:", ""}};
    EXPECT_EQ(GridRows(*Form->GeActions), appended);

    // Deleting rows 0 and 9 (the 67 row, then at 8) takes out their actions only.
    for (int row : {0, 8}) {
        FocusCell(row, 0);
        Form->Delete2->trigger();
        Settle();
    }
    // Row 9 is erased before row 0 so that index 9 still points at the 67 row.
    std::vector<std::vector<std::string>> left = appended;
    left.erase(left.begin() + 9);
    left.erase(left.begin());
    EXPECT_EQ(GridRows(*Form->GeActions), left);

    // The event's node pointer is kept so that the test can show it was replaced by a reload.
    const TXMLNode* before = EditorState.Event;
    ClickTab(Form->PCEvents, Form->TsEvGeneral);
    // Stored in document order with the step each got when it was added.
    const std::vector<std::vector<std::string>> stored = StoredActions(package, "3.xml");
    ASSERT_EQ(stored.size(), left.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i][0], left[i][0]);
        EXPECT_EQ(stored[i][2], "<none>");
    }
    // Steps were given 1 to 11 in the order the actions were added; with steps 1 and 10 deleted,
    // the first remaining action holds 2 and the last holds 11.
    EXPECT_EQ(stored[0][1], "2");
    EXPECT_EQ(stored.back()[1], "11");
    // The event was read back from the package and its node is chosen again.
    EXPECT_NE(EditorState.Event, before);
    EXPECT_EQ(Tree().currentItem(), Top(NodeEvents)->child(0));
    const std::string log = Log();
    // Each search starts where the previous one matched, so these log lines must appear in exactly
    // this order.
    size_t at = 0;
    for (const char* line :
         {"about to save", "add a node", "save", "reload", "buildtree", "select", "done"}) {
        at = log.find(std::string(line) + " IN : ActionsExit", at);
        EXPECT_NE(at, std::string::npos) << line;
    }

    // After the package is opened again, the grid shows the same rows it showed before the tab was
    // left.
    Reopen(package);
    ShowActions(0);
    EXPECT_EQ(GridRows(*Form->GeActions), left);
}

TEST_F(EventsTest, ParameterCellsGetTheirEditorAndStoreWhatIsChosen) {
    const std::string package =
        GameWith({{"1.xml", EventXml("1", "Mixed",
                                     Action("43") + Action("65") + Action("31", "Hello") +
                                         Action("20", "2") + Action("30") + Action("11", "9"))}});
    Open(package);
    ShowActions(0);
    const struct {
        int Row;
        bool List;
        bool Text;
        int Selected; // of the item list
        const char* Shown;
    } cells[] = {
        {0, true, false, -1, ""},      // 43: no name, still the item list; nothing chosen yet
        {1, false, false, -1, ""},     // sound rows get no editor
        {2, false, true, -1, "Hello"}, // display text
        {3, true, false, 2, ""},       // the entry of 2.xml
        {4, false, false, -1, ""},     // description
        {5, true, false, -1, ""},      // 9 names no item document
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.Row);
        FocusCell(c.Row, 2);
        EXPECT_EQ(Form->ItemComboBox->isVisible(), c.List);
        EXPECT_EQ(Form->ItemComboBox->isEnabled(), c.List);
        EXPECT_EQ(Form->Edit1->isVisible(), c.Text);
        if (c.List) {
            EXPECT_EQ(ComboTexts(*Form->ItemComboBox),
                      (std::vector<std::string>{"", "(1) Box", "(2) Key"}));
            EXPECT_EQ(Form->ItemComboBox->currentIndex(), c.Selected);
        }
        if (c.Text) {
            EXPECT_EQ(Form->Edit1->text().toStdString(), c.Shown);
        }
    }
    // Row 3's parameter "2" was matched to the item entry 2.xml.
    EXPECT_TRUE(Contains(Log(), "itcb:=2.xml IN : unit1"));
    // Other columns hide the editors.
    FocusCell(3, 1);
    EXPECT_FALSE(Form->ItemComboBox->isVisible());

    // Expected parameters: row 0 gets "2" from "(2) Key", row 3 gets "" from the blank entry, row
    // 2 gets "Bye now", and row 5, where nothing is selected, keeps "9".
    FocusCell(0, 2);
    Choose(Form->ItemComboBox, 2);
    FocusCell(3, 2);
    Choose(Form->ItemComboBox, 0); // the empty first entry
    FocusCell(2, 2);
    TypeInto(Form->Edit1, "Bye now");
    QTest::keyClick(Form->Edit1, Qt::Key_Return);
    FocusCell(5, 2);
    // Leaving with no entry chosen keeps the parameter.
    FocusCell(5, 0);
    // An item cell names the item, not only its number.
    EXPECT_EQ(Form->GeActions->item(0, 2)->text(), "(2) Key");
    EXPECT_TRUE(Contains(Log(), "itemcombobox:= 2 IN : unit1"));

    ClickTab(Form->PCEvents, Form->TsEvGeneral);
    const std::vector<std::vector<std::string>> stored = StoredActions(package, "1.xml");
    ASSERT_EQ(stored.size(), 6u);
    // Rows 1 and 4 never had a parameter element and still have none.
    const char* parameters[] = {"2", "<none>", "Bye now", "", "<none>", "9"};
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i][2], parameters[i]);
    }
}

// The commands for checks, gotos, animations and dialogs: each appends its action, and the
// row's parameter cell offers what the action names.
TEST_F(EventsTest, EveryCommandAppendsItsActionWithItsParameterList) {
    TGamePackage game;
    game.Set("items", "1.xml", ItemDocument("1", "Box", "<look>0</look>"))
        .Set("items", "2.xml", ItemDocument("2", "Key", "<look>0</look>"))
        .Set("events", "1.xml", EventXml("1", "Mixed"))
        .Set("events", "5.xml", EventXml("5", "Other"))
        .Set("dialogs", "1.xml",
             "<dialog><id>1</id><name>Gardener</name><opening>Hi</opening><topics>"
             "<topic><id>1</id><line>Who?</line></topic><topic><id>3</id><line>Cellar?</line>"
             "</topic></topics></dialog>");
    const std::string package = Write(game);
    Open(package);
    ShowActions(0);
    // Each list starts with an empty entry, followed by entries in "(number) name" form.
    const std::vector<std::string> items = {"", "(1) Box", "(2) Key"};
    const std::vector<std::string> dialogs = {"", "(1) Gardener"};
    // Topics are labelled with the dialog and topic ids, such as "1.3", followed by the dialog
    // name and the topic line.
    const std::vector<std::string> topics = {"", "(1.1) Gardener: Who?", "(1.3) Gardener: Cellar?"};
    const struct {
        const char* Command;
        const char* Code;
        const char* Name;
        std::vector<std::string> Choices; // the last one is chosen
    } cases[] = {
        {"Ifitemisavailable1", "40", "is object available", items},
        {"Ifitemisininventory1", "41", "is object in inventory", items},
        {"Ifitemisinworld1", "42", "is object in world", items},
        {"Event1", "70", "goto event:", {"", "(1) Mixed", "(5) Other"}},
        {"World1", "50", "goto scene:", {"", "(1) Start"}},
        {"Animation1", "60", "play animation:", items},
        {"Animation2", "61", "stop animation:", items},
        {"Startsubject1", "99", "start subject: ", dialogs},
        {"Setsubject1", "90", "set subject", dialogs},
        {"Enablesubjectitem1", "91", "set subjectitem on", topics},
        {"Disablesubjectitem1", "92", "set subjectitem off", topics},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        Command(c.Command);
        ASSERT_EQ(Form->GeActions->rowCount(), row + 1);
        EXPECT_EQ(GridRows(*Form->GeActions)[static_cast<size_t>(row)],
                  (std::vector<std::string>{c.Code, c.Name, ""}));
        FocusCell(row, 2);
        EXPECT_TRUE(Form->ItemComboBox->isVisible());
        EXPECT_EQ(ComboTexts(*Form->ItemComboBox), c.Choices);
        // Choosing the last entry stores its number: "2" for Key, "5" for Other, "1" for the scene
        // or dialog and "1.3" for the Cellar topic.
        Choose(Form->ItemComboBox, static_cast<int>(c.Choices.size()) - 1);
        ++row;
    }
    // Moves off the last parameter cell before the tab is left.
    FocusCell(0, 0);
    ClickTab(Form->PCEvents, Form->TsEvGeneral);
    const std::vector<std::vector<std::string>> stored = StoredActions(package, "1.xml");
    ASSERT_EQ(stored.size(), std::size(cases));
    const char* parameters[] = {"2", "2", "2", "5", "1", "2", "2", "1", "1", "1.3", "1.3"};
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i][0], cases[i].Code);
        EXPECT_EQ(stored[i][2], parameters[i]);
    }
    // Shown again, each parameter selects its entry. (Written anew, the event's entry comes
    // last in the folder.)
    ShowActions(1);
    // Row 9 is the first of the two topic actions, which was given "1.3".
    ASSERT_EQ(Form->GeActions->rowCount(), 11);
    FocusCell(9, 2);
    ASSERT_EQ(Form->GeActions->currentRow(), 9);
    EXPECT_EQ(ComboTexts(*Form->ItemComboBox), topics);
    EXPECT_EQ(Form->ItemComboBox->currentText(), "(1.3) Gardener: Cellar?");
}

TEST_F(EventsTest, TheGeneralTabStoresNameAndDescription) {
    const std::string package = GameWith({{"4.xml", EventXml("4", "Old name")}});
    Open(package);
    Click(NodeEvents, 0);
    ASSERT_EQ(Page(), Form->TSEvents);
    EXPECT_EQ(Form->PCEvents->currentWidget(), Form->TsEvGeneral);
    EXPECT_EQ(Form->GEName->text(), "Old name");
    EXPECT_EQ(Form->GEDescription->toPlainText(), "About Old name");
    // The in-room field is disabled on this page.
    EXPECT_FALSE(Form->GEInRoom->isEnabled());
    TypeInto(Form->GEName, "Ring the bell");
    TypeInto(Form->GEDescription, "Rings");
    // Switching to the Actions tab stores the General tab's name and description.
    ClickTab(Form->PCEvents, Form->TsEvActions);
    EXPECT_EQ(ValueIn(package, "events", "4.xml", "event/name"), "Ring the bell");
    EXPECT_EQ(ValueIn(package, "events", "4.xml", "event/description"), "Rings");
    EXPECT_EQ(ChildTexts(NodeEvents), std::vector<std::string>{"Ring the bell"});
    EXPECT_EQ(Form->PCEvents->currentWidget(), Form->TsEvActions);
}

// The action added by Name1 is never written; the whole entry goes, and the form returns to the
// game page.
TEST_F(EventsTest, DeletingAnEventWithItsActionsOpenWritesNothingBack) {
    const std::string package =
        GameWith({{"1.xml", EventXml("1", "One")}, {"2.xml", EventXml("2", "Two")}});
    Open(package);
    ShowActions(1);
    Command("Name1");
    Form->PmDelete1->trigger();
    Settle();
    EXPECT_FALSE(HasEntry(package, "events", "2.xml"));
    EXPECT_EQ(ChildTexts(NodeEvents), std::vector<std::string>{"One"});
    EXPECT_EQ(Page(), Form->TSGame);
}

TEST_F(EventsTest, TheItemsVerbBoxesShowAndStoreTheEventOfEachVerb) {
    TGamePackage game;
    game.Set("events", "2.xml", EventXml("2", "Ring"))
        .Set("events", "7.xml", EventXml("7", "Open"))
        // No collide element, and a verb that names a missing event.
        .Set("items", "1.xml",
             ItemDocument("1", "Gate",
                          "<look>7</look><use>5</use><get>0</get><talk>2</talk>"
                          "<inventory>0</inventory>"));
    const std::string package = Write(game);
    Open(package);
    Click(NodeItems, 0);
    ClickTab(Form->PCItems, Form->TsItEvents);
    const std::vector<std::string> choices = {"select an event", "(2) Ring", "(7) Open"};
    // Look 7 selects "(7) Open", Talk 2 selects "(2) Ring", and Use names the missing event 5, so
    // it falls back to index 0 just like Get, Inventory and the absent Collide.
    const std::pair<QComboBox*, int> shown[] = {{Form->ItEvLook, 2},      {Form->ItEvUse, 0},
                                                {Form->ItEvGet, 0},       {Form->ItEvTalk, 1},
                                                {Form->ItEvInventory, 0}, {Form->ItEvCollide, 0}};
    for (const auto& [box, index] : shown) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(ComboTexts(*box), choices);
        EXPECT_EQ(box->currentIndex(), index);
    }

    // Get becomes event 2 and Look is cleared to the placeholder, which is stored as "0".
    Choose(Form->ItEvGet, 1);
    Choose(Form->ItEvLook, 0);
    ClickTab(Form->PCItems, Form->TSItGeneral);
    // Use is stored as "0", not 5, because its box showed the placeholder, and the missing collide
    // element is written as "0".
    const std::pair<const char*, const char*> stored[] = {{"look", "0"},      {"use", "0"},
                                                          {"get", "2"},       {"talk", "2"},
                                                          {"inventory", "0"}, {"collide", "0"}};
    for (const auto& [verb, value] : stored)
        EXPECT_EQ(ValueIn(package, "items", "1.xml", std::string("item/events/") + verb), value)
            << verb;
    EXPECT_TRUE(Contains(Log(), "ItEvGet:= 2 IN : unit1"));
    // The placeholder is logged with an empty value, leaving two spaces before "IN".
    EXPECT_TRUE(Contains(Log(), "ItEvLook:=  IN : unit1"));
    EXPECT_EQ(Tree().currentItem(), Top(NodeItems)->child(0));
}

TEST_F(EventsTest, LeavingTheItemsGeneralTabCompletesItsVerbs) {
    const std::string package = Write(TGamePackage().Set(
        "items", "1.xml",
        "<?xml version=\"1.0\"?>\r\n<item><id>1</id><name>Box</name><description>d</description>"
        "<world>1</world><world_id>1</world_id><events><look>0</look></events></item>\r\n"));
    Open(package);
    Click(NodeItems, 0);
    TypeInto(Form->ItName, "Crate");
    Click(NodeGame);
    EXPECT_EQ(ValueIn(package, "items", "1.xml", "item/name"), "Crate");
    // Only look existed in the document, yet after the save every verb in VerbElements is present
    // with "0".
    for (const char* verb : VerbElements)
        EXPECT_EQ(ValueIn(package, "items", "1.xml", std::string("item/events/") + verb), "0")
            << verb;
}

TEST_F(EventsTest, OneClickOnAParameterCellEditsItAndLongTextsGetTheMultiLineEditor) {
    const std::string longText = "The gate is locked, and the rust on its hinges says that nobody "
                                 "has opened it for many years; perhaps the gardener knows more.";
    const std::string package =
        GameWith({{"1.xml", EventXml("1", "Mixed",
                                     Action("31") + Action("31", longText) + Action("20", "1"))}});
    Open(package);
    ShowActions(0);
    // Clicks the middle of the row's parameter cell inside the grid's viewport.
    auto clickCell = [this](int row) {
        QTableWidget* grid = Form->GeActions;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 2)).center());
        Settle();
    };
    // One click, then typing: the text goes into the cell, not into the grid.
    clickCell(0);
    ASSERT_EQ(Form->focusWidget(), Form->Edit1);
    // Keys go to whatever widget has focus, which was just asserted to be the one-line editor.
    QTest::keyClicks(QApplication::focusWidget(), "Welcome");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Form->GeActions->item(0, 2)->text().toStdString(), "Welcome");

    // The long text opens the multi-line editor instead of the one-line field.
    std::string edited;
    // Only the multi-line text dialog is handled; returning false leaves any other modal to the
    // default handling.
    Answers->Handle = [&edited](QWidget* modal) {
        if (modal->objectName() != "ActionTextDialog") return false;
        auto* memo = modal->findChild<QPlainTextEdit*>("ActionTextMemo");
        edited = memo->toPlainText().toStdString();
        memo->setPlainText("A shorter text\non two lines");
        // Accepting the dialog is what makes the edited text be taken over into the cell.
        static_cast<QDialog*>(modal)->accept();
        return true;
    };
    clickCell(1);
    Settle();
    EXPECT_EQ(edited, longText);
    EXPECT_FALSE(Form->Edit1->isVisible());
    // The cell's tooltip holds the whole text, however narrow the column.
    EXPECT_EQ(Form->GeActions->item(1, 2)->toolTip().toStdString(), "A shorter text on two lines");

    // An item cell names its item, also after the event is opened again.
    EXPECT_EQ(Form->GeActions->item(2, 2)->text().toStdString(), "(1) Box");
    clickCell(2);
    EXPECT_EQ(Form->focusWidget(), Form->ItemComboBox);
    Choose(Form->ItemComboBox, 2);
    EXPECT_EQ(Form->GeActions->item(2, 2)->text().toStdString(), "(2) Key");
    ClickTab(Form->PCEvents, Form->TsEvGeneral);
    EXPECT_EQ(StoredActions(package, "1.xml"),
              (std::vector<std::vector<std::string>>{{"31", "1", "Welcome"},
                                                     {"31", "1", "A shorter text on two lines"},
                                                     {"20", "1", "2"}}));
    Reopen(package);
    ShowActions(0);
    EXPECT_EQ(Form->GeActions->item(2, 2)->text().toStdString(), "(2) Key");
}

namespace {

// An entry's bytes in a package file; none when it lacks the entry.
TEntryBytes StoredBytes(const std::string& package, const std::string& folder,
                        const std::string& name) {
    // nullopt stands for an absent entry, so a created or deleted entry compares unequal to its
    // other state.
    TDataFile file(package);
    if (!file.EntryExists(folder, name)) return std::nullopt;
    TMemoryStream bytes;
    file.ReadEntry(folder, name, bytes);
    return bytes.AsString();
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

TEST_F(EventsTest, EveryWrittenChangeIsUndoneAndRedoneFromTheEditMenu) {
    const std::string package = GameWith({{"1.xml", EventXml("1", "Open", Action("31", "Hello"))},
                                          {"2.xml", EventXml("2", "Close")}});
    // A PNG is written beside the package; importing it must produce the entry moss.tga.
    const std::string texture = Dir / "moss.png";
    QImage moss(2, 2, QImage::Format_RGB32);
    moss.fill(Qt::darkGreen);
    ASSERT_TRUE(moss.save(QString::fromStdString(texture)));
    Open(package);
    // Each change is made through the form the way a user makes it, and then leaves its page.
    const struct {
        const char* Kind;
        const char* Folder;
        const char* Entry;
        std::function<void()> Change;
    } cases[] = {
        {"a page", "xml", "game.xml",
         [&] {
             Click(NodeGame);
             TypeInto(Form->MGameDescription, "A new description");
             Click(NodeItems);
         }},
        {"an event", "events", "1.xml",
         [&] {
             ClickEntry(NodeEvents, "1.xml");
             TypeInto(Form->GEName, "Open the gate");
             Click(NodeItems);
         }},
        {"an action", "events", "2.xml",
         [&] {
             ClickEntry(NodeEvents, "2.xml");
             ClickTab(Form->PCEvents, Form->TsEvActions);
             Command("Name1");
             Click(NodeItems);
         }},
        {"a verb", "items", "1.xml",
         [&] {
             ClickEntry(NodeItems, "1.xml");
             ClickTab(Form->PCItems, Form->TsItEvents);
             Choose(Form->ItEvLook, 1);
             Click(NodeEvents);
         }},
        {"an item", "items", "2.xml",
         [&] {
             ClickEntry(NodeItems, "2.xml");
             TypeInto(Form->ItName, "Golden key");
             Click(NodeEvents);
         }},
        {"a new event", "events", "3.xml",
         [&] {
             Click(NodeEvents);
             TypeInto(Form->neweventE, "Knock");
             Form->neweventB->click();
             Settle();
         }},
        {"a deleted event", "events", "2.xml",
         [&] {
             ClickEntry(NodeEvents, "2.xml");
             Form->PmDelete1->trigger();
             Settle();
         }},
        {"a library import", "textures", "moss.tga",
         [&] { ImportAsset(TLibrary::Textures, texture); }},
        {"a library delete", "textures", "moss.tga",
         [&] { DeleteAsset(TLibrary::Textures, "moss.tga"); }},
        {"a script saved", "scripts", "door.lua",
         [&] { SaveScript("door.lua", "return game.has(1)\n"); }},
        {"a script deleted", "scripts", "door.lua",
         [&] { DeleteMediaEntry(ScriptsFolder, "door.lua"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        // before is nullopt for the cases that create an entry and after is nullopt for the
        // deletes; ASSERT_NE stops the test if a change wrote nothing.
        const TEntryBytes before = StoredBytes(package, c.Folder, c.Entry);
        c.Change();
        const TEntryBytes after = StoredBytes(package, c.Folder, c.Entry);
        ASSERT_NE(before, after);
        ASSERT_TRUE(Form->Undo1->isEnabled());
        Form->Undo1->trigger();
        Settle();
        // Undo must restore the exact bytes, or the absence of the entry, and redo must bring back
        // the written state.
        EXPECT_EQ(StoredBytes(package, c.Folder, c.Entry), before);
        Form->Redo1->trigger();
        Settle();
        EXPECT_EQ(StoredBytes(package, c.Folder, c.Entry), after);
    }
    // Across pages: the stack goes back through all of them, the oldest change last.
    while (Form->UndoStack->canUndo()) {
        Form->Undo1->trigger();
        Settle();
    }
    // "A test game" is the description the package starts with, so the oldest change, the game
    // page, was undone as well.
    EXPECT_EQ(ValueIn(package, "xml", "game.xml", "game/description"), "A test game");
    EXPECT_EQ(ValueIn(package, "events", "2.xml", "event/name"), "Close");
    // Sorted, because a rewritten entry moves to the end and so changes the order of the tree.
    EXPECT_EQ(Sorted(ChildTexts(NodeEvents)), (std::vector<std::string>{"Close", "Open"}));
    EXPECT_TRUE(Answers->Texts.empty());
}

TEST_F(EventsTest, UndoingAChangeShowsItOnThePageThatIsOpen) {
    const std::string package = GameWith({});
    Open(package);
    // GameWith({}) still holds the items Box and Key.
    ClickEntry(NodeItems, "2.xml");
    TypeInto(Form->ItName, "Golden key");
    // The undo stores what was typed first and takes that back.
    Form->Undo1->trigger();
    Settle();
    EXPECT_EQ(Page(), Form->TSItems);
    EXPECT_EQ(Form->ItName->text(), "Key");
    EXPECT_EQ(ValueIn(package, "items", "2.xml", "item/name"), "Key");
    Form->Redo1->trigger();
    Settle();
    EXPECT_EQ(Form->ItName->text(), "Golden key");
    // Redo changes both the field and the item's caption in the tree.
    EXPECT_EQ(Sorted(ChildTexts(NodeItems)), (std::vector<std::string>{"Box", "Golden key"}));

    // A deleted item comes back with its node; deleting asked nothing.
    ClickEntry(NodeItems, "1.xml");
    // Deleting must not ask anything, which the empty Answers check at the end confirms.
    Form->PmDelete1->trigger();
    Settle();
    EXPECT_FALSE(HasEntry(package, "items", "1.xml"));
    Form->Undo1->trigger();
    Settle();
    EXPECT_TRUE(HasEntry(package, "items", "1.xml"));
    EXPECT_EQ(Sorted(ChildTexts(NodeItems)), (std::vector<std::string>{"Box", "Golden key"}));
    EXPECT_TRUE(Answers->Texts.empty());
}

TEST_F(EventsTest, TheProblemsPanelListsTheCheckAndOpensThePageAtFault) {
    // The key's Look names an event that does not exist.
    const std::string package = GameWith({{"1.xml", EventXml("1", "Open")}});
    {
        TDataFile file(package);
        TMemoryStream text(ItemDocument("2", "Key", "<look>9</look>"));
        file.WriteEntry("items", "2.xml", text);
    }
    Open(package);
    // The rows about the key's Look (its world has no such object either: other rows).
    auto lookRows = [this] {
        std::vector<QTreeWidgetItem*> rows;
        for (int i = 0; i < Form->ProblemsList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = Form->ProblemsList->topLevelItem(i);
            // A row belongs to the key when its UserRole holds "items/2.xml" and its message
            // mentions look.
            if (row->data(0, Qt::UserRole).toString() == "items/2.xml" &&
                row->text(1).contains("look"))
                rows.push_back(row);
        }
        return rows;
    };
    const std::vector<QTreeWidgetItem*> rows = lookRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->text(0), "Error");
    EXPECT_TRUE(Contains(rows[0]->text(1).toStdString(), "\"9\""));
    EXPECT_TRUE(Contains(Form->ProblemCounts->text().toStdString(), " error"));

    Form->ProblemsPanel->raise();
    Settle();
    QTreeWidget* list = Form->ProblemsList;
    ASSERT_TRUE(list->isVisible());
    list->scrollToItem(rows[0]);
    // The row must have a visible rectangle, or the clicks would land elsewhere.
    ASSERT_FALSE(list->visualItemRect(rows[0]).isEmpty());
    // A double click as the mouse makes it: a click, then the second press that doubles it.
    const QPoint at = list->visualItemRect(rows[0]).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    Settle();
    EXPECT_EQ(Page(), Form->TSItems);
    EXPECT_EQ(Form->ItName->text(), "Key");

    // Fixing it and leaving the page (a save) takes it off the list.
    ClickTab(Form->PCItems, Form->TsItEvents);
    // Setting Look back to the placeholder stores "0" when the page is left, which removes the
    // fault.
    Choose(Form->ItEvLook, 0);
    Click(NodeEvents);
    // The check after a save runs behind the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lookRows().empty(); }, 10000));
}
