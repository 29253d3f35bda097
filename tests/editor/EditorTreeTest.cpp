// The game management tree: what it lists, where a click leads, the popup and deleting.
#include "tests/editor/EditorSession.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

using namespace edtest;

namespace {

// Expected tree contents for one generated package. Items and Events are child counts, while
// FirstItem and FirstEvent are the first child texts. Scenes and Dialogs are compared as whole
// lists.
struct TTreeCase {
    const char* Package;
    std::vector<std::string> Scenes;
    size_t Items;
    std::string FirstItem;
    size_t Events;
    std::string FirstEvent;
    std::vector<std::string> Dialogs;
};

// Scenes named and listed as the tests need them.
std::string ScenesXml(const std::vector<std::pair<std::string, std::string>>& idsAndNames) {
    // Each scene gets a world entry numbered by its position ("world1.xml", "world2.xml", and so
    // on) and a player z equal to its id. Tests can then tell from CamZpos and CurrentWorldEntry
    // which scene a click opened. For example, {{"1","Hall"},{"2","Yard"}} gives Hall world1.xml
    // with z 1, and Yard world2.xml with z 2.
    std::string xml = "<scenes>";
    int world = 1;
    for (const auto& [id, name] : idsAndNames) {
        xml += "<scene><id>" + id + "</id><name>" + name + "</name><description>about " + name +
               "</description><world>world" + std::to_string(world++) +
               ".xml</world><player><position><x>1</x><y>2</y><z>" + id +
               "</z></position></player><onstartevent>0</onstartevent></scene>";
    }
    return xml + "</scenes>";
}

// A complete item document, with every event hook set to 0, so that the tree accepts it and lists
// it under its name.
std::string ItemXml(const std::string& id, const std::string& name) {
    return "<item><id>" + id + "</id><world_id>3</world_id><world>1</world><name>" + name +
           "</name><description>d</description><events><look>0</look><use>0</use><get>0</get>"
           "<talk>0</talk><inventory>0</inventory><collide>0</collide></events></item>";
}

// A complete event document with an empty action list. It has the name the tree shows.
std::string EventXml(const std::string& id, const std::string& name) {
    return "<event><id>" + id + "</id><name>" + name +
           "</name><description>d</description>"
           "<actions></actions></event>";
}

} // namespace

// Each test gets a fresh form and scratch folder from TEditorSession's SetUp and TearDown.
class TreeTest : public TEditorSession {};

TEST_F(TreeTest, TheGeneratedPackagesListTheirScenesItemsAndEvents) {
    // starter.vrw has no items, so its FirstItem is empty and is only checked when Items is
    // nonzero.
    const TTreeCase cases[] = {
        {"demo.vrw",
         {"The courtyard", "The cellar"},
         12,
         "Brass key",
         28,
         "Welcome",
         {"The gardener", "The gardener, pleased"}},
        {"starter.vrw", {"Start"}, 0, "", 1, "Welcome", {}},
    };
    // Top-level captions and icon indices, in TTreeNode order, so tops[i] belongs to TTreeNode(i).
    const std::pair<const char*, int> tops[] = {
        {"Game", 10},  {"Scenes", 25},   {"Items", 27},    {"Events", 28},    {"Dialogs", 29},
        {"Music", 26}, {"Sound FX", 34}, {"Textures", 35}, {"3D Meshes", 36}, {"Scripts", 37},
    };
    for (const TTreeCase& c : cases) {
        SCOPED_TRACE(c.Package);
        Open(CopyOf(c.Package));
        // The count is asserted first, so the loop below never asks for a top-level item that does
        // not exist.
        ASSERT_EQ(Tree().topLevelItemCount(), TreeNodeCount);
        for (int i = 0; i < TreeNodeCount; ++i) {
            EXPECT_EQ(Top(TTreeNode(i))->text(0).toStdString(), tops[i].first);
            EXPECT_EQ(Top(TTreeNode(i))->data(0, ImageIndexRole).toInt(), tops[i].second);
        }
        EXPECT_EQ(ChildTexts(NodeScenes), c.Scenes);
        const std::vector<std::string> items = ChildTexts(NodeItems);
        ASSERT_EQ(items.size(), c.Items);
        if (c.Items) {
            EXPECT_EQ(items[0], c.FirstItem);
        }
        const std::vector<std::string> events = ChildTexts(NodeEvents);
        ASSERT_EQ(events.size(), c.Events);
        // Both cases list at least one event, so the first one is compared directly.
        EXPECT_EQ(events[0], c.FirstEvent);
        EXPECT_EQ(ChildTexts(NodeDialogs), c.Dialogs);
        // These nodes stay childless even with a package open.
        for (TTreeNode empty : {NodeGame, NodeMusic, NodeSoundFX, NodeTextures})
            EXPECT_EQ(Top(empty)->childCount(), 0);
        EXPECT_TRUE(Tree().isEnabled());
        // A fresh open selects the Game node and shows the game page on its General tab. The
        // start-scene combo lists one entry per scene, with the first one selected.
        EXPECT_EQ(Tree().currentItem(), Top(NodeGame));
        EXPECT_EQ(Page(), Form->TSGame);
        EXPECT_EQ(Form->PCGameInfo->currentWidget(), Form->TSGeneral);
        ASSERT_EQ(Form->CBGameStartScene->count(), static_cast<int>(c.Scenes.size()));
        EXPECT_EQ(Form->CBGameStartScene->currentText().toStdString(), c.Scenes[0]);
        // A package that opens cleanly raises no message box.
        EXPECT_TRUE(Answers->Texts.empty());
    }
}

// The search for each step starts where the previous one was found, so the steps must appear in
// this order. That order is init, build, events, items, scenes, done.
TEST_F(TreeTest, OpeningAndBuildingLogTheirSteps) {
    Open(CopyOf("starter.vrw"));
    const std::string log = Log();
    size_t at = 0;
    for (const char* line :
         {"init IN : opengame", "buildtree IN : opengame", "add events IN : buildtree",
          "add items IN : buildtree", "add scenes IN : buildtree", "done IN : opengame"}) {
        SCOPED_TRACE(line);
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << log;
        at = found;
    }
    // The logger stays open across both opens, so the demo's lines follow the starter's lines in
    // the same log file.
    Open(CopyOf("demo.vrw"));
    // Each item entry is logged as it is read, in listing order.
    const std::string demoLog = Log();
    // The ".xml IN" suffix keeps "1.xml" from also matching "10.xml". The first item must
    // therefore be logged before the tenth.
    EXPECT_LT(demoLog.find("MSG : 1.xml IN : buildtree"),
              demoLog.find("MSG : 10.xml IN : buildtree"));
}

// A default TGamePackage still holds one scene, "Start", and no items or events.
TEST_F(TreeTest, AnEmptyPackageShowsNoItemsOrEventsAndTheGamePage) {
    Open(Write(TGamePackage()));
    EXPECT_EQ(Top(NodeItems)->childCount(), 0);
    EXPECT_EQ(Top(NodeEvents)->childCount(), 0);
    EXPECT_EQ(ChildTexts(NodeScenes), std::vector<std::string>{"Start"});
    EXPECT_EQ(Page(), Form->TSGame);
}

// BuildTree is run twice more after the open. The combo must be refilled rather than appended to,
// or it would hold 9 entries instead of 3.
TEST_F(TreeTest, BuildingTwiceKeepsOneStartSceneEntryPerScene) {
    Open(Write(TGamePackage().Set("xml", "scenes.xml",
                                  ScenesXml({{"1", "Hall"}, {"2", "Yard"}, {"3", "Attic"}}))));
    Form->BuildTree();
    Form->BuildTree();
    std::vector<std::string> entries;
    for (int i = 0; i < Form->CBGameStartScene->count(); ++i)
        entries.push_back(Form->CBGameStartScene->itemText(i).toStdString());
    EXPECT_EQ(entries, (std::vector<std::string>{"Hall", "Yard", "Attic"}));
    EXPECT_EQ(ChildTexts(NodeScenes), entries);
}

// The Scenes node has no page of its own. Its row expects the page shown before to stay.
TEST_F(TreeTest, TopLevelNodesShowTheirPagesOrNothing) {
    Open(CopyOf("starter.vrw"));
    struct TCase {
        TTreeNode Node;
        QWidget* Page; // nullptr: the page shown before stays
    };
    const TCase cases[] = {
        {NodeGame, Form->TSGame},
        {NodeScenes, nullptr},
        {NodeItems, Form->TSWelcome},
        {NodeEvents, Form->TSCreateEvent},
        {NodeDialogs, Form->TSCreateDialog},
        {NodeMusic, Form->TSMusic},
        {NodeSoundFX, Form->tssoundfx},
        {NodeTextures, Form->TSTextures},
        {Node3DMeshes, Form->TS3DMeshes},
        {NodeScripts, Form->TSScripts},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Top(c.Node)->text(0).toStdString());
        // Textures is clicked before each case, so a node that changes nothing leaves TSTextures
        // visible. A node that does change the page replaces it.
        Click(NodeTextures);
        Click(c.Node);
        EXPECT_EQ(Page(), c.Page ? c.Page : Form->TSTextures);
    }
}

// Child 1 of Scenes in demo.vrw is "The cellar". Its world entry is "world2.xml" and its camera z
// is 6.
TEST_F(TreeTest, ChildNodesShowTheirDocumentsPages) {
    Open(CopyOf("demo.vrw"));
    Click(NodeScenes, 1);
    EXPECT_EQ(Page(), Form->TSScenes);
    EXPECT_EQ(Form->PCScenes->currentWidget(), Form->TabSheet4);
    EXPECT_EQ(Form->GSName->text(), "The cellar");
    EXPECT_EQ(Form->CamZpos->text(), "6");
    EXPECT_EQ(EditorState.CurrentSceneId, "2");
    EXPECT_EQ(EditorState.CurrentWorldEntry, "world2.xml");

    Click(NodeItems, 1);
    EXPECT_EQ(Page(), Form->TSItems);
    EXPECT_EQ(Form->PCItems->currentWidget(), Form->TSItGeneral);
    EXPECT_EQ(Form->ItName->text(), "Iron gate");
    EXPECT_EQ(Form->ItXMLnr->text(), "2.xml");
    EXPECT_EQ(EditorState.CurrentItemEntry, "2");

    // Event child 2 is the third event, so its entry is "3".
    Click(NodeEvents, 2);
    EXPECT_EQ(Page(), Form->TSEvents);
    EXPECT_EQ(EditorState.CurrentEventEntry, "3");
    ASSERT_NE(EditorState.Event, nullptr);
    EXPECT_EQ(EditorState.Event->ChildValue("name"), "Take the key");

    // The keyboard chooses as the mouse does.
    Tree().setFocus();
    // Key Down moves the current item to event child 3, and entry "4" follows through the same
    // path a click takes.
    QTest::keyClick(&Tree(), Qt::Key_Down);
    Settle();
    EXPECT_EQ(EditorState.CurrentEventEntry, "4");
}

// Scenes 1 and 3 share the name "Twin". Clicking either one must load scene 1, whose z is 1
// because ScenesXml sets z to the id.
TEST_F(TreeTest, EitherOfTwoScenesOfTheSameNameOpensTheFirst) {
    Open(Write(TGamePackage().Set("xml", "scenes.xml",
                                  ScenesXml({{"1", "Twin"}, {"2", "Other"}, {"3", "Twin"}}))));
    for (int node : {0, 2}) {
        SCOPED_TRACE(node);
        // Scene 1 ("Other") is clicked first in each round, so that the second click is always a
        // change of the current item.
        Click(NodeScenes, 1);
        Click(NodeScenes, node);
        EXPECT_EQ(EditorState.CurrentSceneId, "1");
        EXPECT_EQ(Form->CamZpos->text(), "1");
    }
}

// The popup's Delete entry is enabled only on child nodes under Items, Events and Dialogs. It is
// disabled on top-level nodes and on scenes.
TEST_F(TreeTest, DeleteIsOfferedOnItemsEventsAndDialogsOnly) {
    Open(CopyOf("demo.vrw"));
    struct TCase {
        const char* Name;
        TTreeNode Top;
        int Child;
        bool Enabled;
    };
    const TCase cases[] = {
        {"Game", NodeGame, -1, false},       {"Items", NodeItems, -1, false},
        {"Events", NodeEvents, -1, false},   {"a scene", NodeScenes, 0, false},
        {"an item", NodeItems, 3, true},     {"an event", NodeEvents, 5, true},
        {"Dialogs", NodeDialogs, -1, false}, {"a dialog", NodeDialogs, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTreeWidgetItem* node = c.Child < 0 ? Top(c.Top) : Top(c.Top)->child(c.Child);
        if (node->parent()) node->parent()->setExpanded(true);
        // The form's popup handler is invoked through its signal with the node's centre in
        // viewport coordinates. Opening the popup also makes that node current.
        emit Tree().customContextMenuRequested(Tree().visualItemRect(node).center());
        Settle();
        EXPECT_EQ(Form->PmDelete1->isEnabled(), c.Enabled);
        // The popup acts on the node it was opened on: that node's page is up.
        EXPECT_EQ(Tree().currentItem(), node);
        if (c.Child >= 0 && c.Top == NodeItems) {
            EXPECT_EQ(Form->ItName->text(), node->text(0));
        }
        // The popup is closed before the next case, so each case opens it anew.
        Form->PopupMenuGameManagementTree->hide();
    }
}

// Two item entries, so one remains after the deletion and the tree rebuild can be checked.
TEST_F(TreeTest, DeletingAnItemDropsItsDocumentAndNothingWritesItBack) {
    const std::string package = Write(TGamePackage()
                                          .Set("items", "1.xml", ItemXml("1", "Lamp"))
                                          .Set("items", "2.xml", ItemXml("2", "Rope")));
    Open(package);
    Click(NodeItems, 0);
    ASSERT_EQ(Form->ItName->text(), "Lamp");
    // Typed into the page, then its own "Delete" button: the page is left while the tree is
    // rebuilt, and must not store the item again.
    TypeInto(Form->ItName, "Lamp renamed");
    QTest::mouseClick(Form->DeleteItem, Qt::LeftButton);
    Settle();
    EXPECT_FALSE(HasEntry(package, "items", "1.xml"));
    EXPECT_EQ(ChildTexts(NodeItems), std::vector<std::string>{"Rope"});
    // After the rebuild the Items node stays expanded, and the current item goes back to the Game
    // node and its page.
    EXPECT_TRUE(Top(NodeItems)->isExpanded());
    EXPECT_EQ(Tree().currentItem(), Top(NodeGame));
    EXPECT_EQ(Page(), Form->TSGame);
    // Closing the form is the second moment a pending edit could be written. The entry is checked
    // once more after it.
    Form->close();
    EXPECT_FALSE(HasEntry(package, "items", "1.xml"));
    EXPECT_TRUE(Answers->Texts.empty());
}

// Two event entries. Deleting the second must leave the first in place.
TEST_F(TreeTest, DeletingAnEventFromThePopupDropsItsDocument) {
    const std::string package = Write(TGamePackage()
                                          .Set("events", "1.xml", EventXml("1", "Ring"))
                                          .Set("events", "2.xml", EventXml("2", "Knock")));
    Open(package);
    Top(NodeEvents)->setExpanded(true);
    QTreeWidgetItem* knock = Top(NodeEvents)->child(1);
    // The popup opened on "Knock" makes it current, which the assertion on CurrentEventEntry
    // confirms before Delete is triggered.
    emit Tree().customContextMenuRequested(Tree().visualItemRect(knock).center());
    Settle();
    ASSERT_EQ(EditorState.CurrentEventEntry, "2");
    // The popup's Delete action is triggered directly rather than by a click on the menu.
    Form->PmDelete1->trigger();
    Form->PopupMenuGameManagementTree->hide();
    Settle();
    EXPECT_FALSE(HasEntry(package, "events", "2.xml"));
    EXPECT_TRUE(HasEntry(package, "events", "1.xml"));
    EXPECT_EQ(ChildTexts(NodeEvents), std::vector<std::string>{"Ring"});
    EXPECT_EQ(Page(), Form->TSGame);
}

// Each bad document fails one rule: a missing element, unparsable text, an entry name that does
// not end in ".xml", or a wrong root element. All the problems go into a single box and into the
// log.
TEST_F(TreeTest, DocumentsThatLackWhatTheTreeShowsAreReportedAndLeftOut) {
    std::string scenes = ScenesXml({{"1", "Hall"}, {"2", "Cellar"}});
    // 25 is the length of "<world>world2.xml</world>" (7 + 10 + 8 characters). The second scene,
    // Cellar, therefore loses its world element.
    scenes.replace(scenes.find("<world>world2.xml</world>"), 25, "");
    const std::string package = Write(TGamePackage()
                                          .Set("xml", "scenes.xml", scenes)
                                          .Set("items", "1.xml", ItemXml("1", "Lamp"))
                                          .Set("items", "2.xml", "<item><id>2</id></item>")
                                          .Set("items", "3.xml", "<item><name>Rope")
                                          .Set("items", "notes", ItemXml("4", "Notes"))
                                          .Set("events", "1.xml", "<event><id>1</id></event>")
                                          .Set("events", "2.xml", "<other></other>"));
    Open(package);
    EXPECT_EQ(ChildTexts(NodeItems), std::vector<std::string>{"Lamp"});
    EXPECT_TRUE(ChildTexts(NodeEvents).empty());
    // Cellar is left out of the tree. The report names it "scene[1]", so scene indices in messages
    // count from 0.
    EXPECT_EQ(ChildTexts(NodeScenes), std::vector<std::string>{"Hall"});
    // The start-scene list keeps every scene, so that its entries stay the scenes' positions.
    EXPECT_EQ(Form->CBGameStartScene->count(), 2);
    // Six problems result in exactly one message box.
    ASSERT_EQ(Answers->Texts.size(), 1u);
    const std::string& report = Answers->Texts[0];
    for (const char* part :
         {"\"items/2.xml\": element \"item/name\" is missing",
          "\"items/3.xml\":", "\"items/notes\": the name does not end in \".xml\"",
          "\"events/1.xml\": element \"event/name\" is missing",
          "\"events/2.xml\": element \"event\" is missing",
          "\"xml/scenes.xml\": element \"scenes/scene[1]/world\" is missing"}) {
        EXPECT_TRUE(Contains(report, part)) << part << "\n" << report;
        EXPECT_TRUE(Contains(Log(), part)) << part;
    }
}
