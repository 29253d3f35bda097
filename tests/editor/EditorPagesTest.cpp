// The game, scene and item pages: what they show, and that what was typed reaches the package
// however the page is left.
#include "tests/editor/EditorSession.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace edtest;

namespace {

// One field of a page and where its value is stored; Child -1 makes Click open the top-level node
// itself, and Entry holds folder and entry joined by the first slash.
struct TField {
    const char* Name;
    TTreeNode Top;
    int Child;         // -1: the top-level node
    const char* Tab;   // the tab to bring up first, or nullptr
    const char* Field; // objectName of the edit or memo
    const char* Entry; // folder/entry of the document
    const char* Path;  // the element in it
};

// Every field of the three pages, in the demo package.
const TField Fields[] = {
    {"game description", NodeGame, -1, nullptr, "MGameDescription", "xml/game.xml",
     "game/description"},
    {"author", NodeGame, -1, "TSAuthor", "EGameAuthorName", "xml/game.xml", "game/author/name"},
    {"scene name", NodeScenes, 1, nullptr, "GSName", "xml/scenes.xml", "scenes/scene/name"},
    {"scene description", NodeScenes, 0, nullptr, "GSDescription", "xml/scenes.xml",
     "scenes/scene/description"},
    {"camera", NodeScenes, 0, nullptr, "CamYpos", "xml/scenes.xml",
     "scenes/scene/player/position/y"},
    {"item name", NodeItems, 0, nullptr, "ItName", "items/1.xml", "item/name"},
    {"item description", NodeItems, 0, nullptr, "ItDescription", "items/1.xml", "item/description"},
};

// The second scene is the one the "scene name" case edits.
std::string SceneValue(const std::string& package, const TField& f) {
    // Every case but "scene name" splits Entry at its first slash, so "xml/scenes.xml" gives
    // folder "xml" and entry "scenes.xml", and reads the first element at Path; FindPath would
    // find the first scene, so the "scene name" case, which edits child 1, is read separately.
    if (std::string(f.Name) != "scene name") {
        const std::string entry = f.Entry;
        const size_t slash = entry.find('/');
        return ValueIn(package, entry.substr(0, slash), entry.substr(slash + 1), f.Path);
    }
    // ChildAt(1) is the second scene under the root, the one Fields clicks for "scene name".
    TDataFile file(package);
    TMemoryStream text;
    file.ReadEntry("xml", "scenes.xml", text);
    const auto root = TXMLStringReader(text.AsString()).Parse();
    return root->FindChild("scenes")->ChildAt(1)->ChildValue("name");
}

// The ways a page can be left; the test expects each of them to store what was typed before the
// page goes.
enum class TLeave { OtherNode, FocusElsewhere, CloseWindow, ExitMenu, OpenOtherPackage };

struct TLeaveCase {
    const char* Name;
    TLeave How;
};

// Crossed with every entry of Fields, so each field is left in each of these five ways.
const TLeaveCase Leaves[] = {
    {"another tree node", TLeave::OtherNode},
    {"focus moves out of the page", TLeave::FocusElsewhere},
    {"the window closes", TLeave::CloseWindow},
    {"E&xit", TLeave::ExitMenu},
    {"another package is opened", TLeave::OpenOtherPackage},
};

} // namespace

class PagesTest : public TEditorSession {
protected:
    // Only the game page's tab widget is switched, so Tab is meaningful only for fields under
    // NodeGame.
    void Reach(const TField& f) {
        Click(f.Top, f.Child);
        if (f.Tab) {
            QTabWidget* tabs = Form->PCGameInfo;
            tabs->setCurrentWidget(Form->findChild<QWidget*>(f.Tab));
        }
    }
    // A field not found fails the case; anything that is not a QLineEdit is treated as a
    // QPlainTextEdit.
    void Type(const TField& f, const std::string& text) {
        QWidget* field = Form->findChild<QWidget*>(f.Field);
        ASSERT_NE(field, nullptr) << f.Field;
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            TypeInto(edit, text);
        else
            TypeInto(qobject_cast<QPlainTextEdit*>(field), text);
    }
    // Settle runs the queued events, so the writes the leave triggers have happened before the
    // package is read.
    void Leave(TLeave how) {
        switch (how) {
        case TLeave::OtherNode:
            // The textures node is not one of the pages under test, so clicking it only leaves the
            // current page.
            Click(NodeTextures);
            break;
        case TLeave::FocusElsewhere:
            // Focus moves to a toolbar button without any click, so only the focus change can
            // store the text.
            Form->ToolButton2->setFocus();
            break;
        case TLeave::CloseWindow:
            Form->close();
            break;
        case TLeave::ExitMenu:
            Form->Exit1->trigger();
            break;
        case TLeave::OpenOtherPackage:
            // Opening another package in the same window must store the current page of the first
            // one before replacing it.
            Open(CopyOf("starter.vrw"));
            break;
        }
        Settle();
    }
};

// Seven fields times five leaves make 35 runs, each on a fresh copy reopened in a fresh window;
// "Typed 4.5" also passes the numeric camera field.
TEST_F(PagesTest, WhatWasTypedReachesThePackageHoweverThePageIsLeft) {
    for (const TField& f : Fields) {
        for (const TLeaveCase& leave : Leaves) {
            SCOPED_TRACE(std::string(f.Name) + ", left by: " + leave.Name);
            const std::string package = CopyOf("demo.vrw");
            Reopen(package);
            Reach(f);
            Type(f, "Typed 4.5");
            Leave(leave.How);
            EXPECT_EQ(SceneValue(package, f), "Typed 4.5");
            // The streamed message is evaluated only on failure, so Texts[0] is read only when a
            // message was shown.
            EXPECT_TRUE(Answers->Texts.empty()) << Answers->Texts[0];
        }
    }
}

// Text in any language is stored as it was typed (in UTF-8) and shown again as it was.
TEST_F(PagesTest, TextBeyondLatin1IsStoredAndShownAsTyped) {
    // UTF-8 bytes, turned into the QString of the key event by fromStdString.
    const std::string typed = "\xCE\xA9mega \xE2\x82\xACuro \xE6\x97\xA5\xE6\x9C\xAC";
    for (const TField& f : Fields) {
        // The camera field holds a number, so non-ASCII text does not apply to it.
        if (std::string(f.Name) == "camera") continue;
        SCOPED_TRACE(f.Name);
        const std::string package = CopyOf("demo.vrw");
        Reopen(package);
        Reach(f);
        // Typed as an input method hands text over: one key event carrying all of it (the
        // test's key clicks know only ASCII).
        QWidget* input = Form->findChild<QWidget*>(f.Field);
        ASSERT_NE(input, nullptr) << f.Field;
        // Focus first and settle, so the page is entered as a user would enter it before the text
        // arrives.
        input->setFocus();
        Settle();
        // Selecting all makes the key event replace the field's text instead of adding to it.
        if (auto* edit = qobject_cast<QLineEdit*>(input))
            edit->selectAll();
        else
            qobject_cast<QPlainTextEdit*>(input)->selectAll();
        // Press and release each carry the whole text; sendEvent delivers them at once, without
        // the event loop.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_unknown, Qt::NoModifier, QString::fromStdString(typed));
            QCoreApplication::sendEvent(input, &key);
        }
        // The value is read back from the package file, not from the widget.
        Leave(TLeave::OtherNode);
        EXPECT_EQ(SceneValue(package, f), typed);
        // Reopening means what is shown next comes from the package, not from the widget as it was
        // left.
        Reopen(package);
        // A written item document moves to the end of the package and its item down the
        // tree: the renamed one is looked for by its name, the other is not looked for.
        if (f.Top == NodeItems) {
            // The item description's item has moved down the tree, so index 0 no longer reaches it
            // and it is skipped.
            if (std::string(f.Name) != "item name") continue;
            // Searching the whole tree for the exact name finds the moved item wherever it now
            // sits.
            EXPECT_EQ(Form->GameManagementTree
                          ->findItems(QString::fromStdString(typed),
                                      Qt::MatchExactly | Qt::MatchRecursive)
                          .size(),
                      1);
            continue;
        }
        Reach(f);
        QWidget* field = Form->findChild<QWidget*>(f.Field);
        // The text is read from whichever kind of field this is.
        const QString shown = qobject_cast<QLineEdit*>(field)
                                  ? qobject_cast<QLineEdit*>(field)->text()
                                  : qobject_cast<QPlainTextEdit*>(field)->toPlainText();
        EXPECT_EQ(shown.toStdString(), typed);
    }
}

// Only clicks, no typing, and then the window is closed.
TEST_F(PagesTest, PagesOnlyLookedAtAreNotWritten) {
    const std::string package = CopyOf("demo.vrw");
    Open(package);
    Click(NodeItems, 0);
    Click(NodeItems, 1);
    Click(NodeScenes, 0);
    Form->close();
    // An item written back would have moved to the end of its folder.
    std::vector<std::string> items;
    TDataFile(package).ListEntries("items", items);
    // 1.xml still first means the item documents were not rewritten.
    EXPECT_EQ(items.front(), "1.xml");
    // "scenecount=" is the log text the scene exit writes (see the next test), so its absence
    // means no scene was stored.
    EXPECT_EQ(Log().find("scenecount="), std::string::npos);
}

// After one edit the page is left three times in a row; the "eventnr:= " log line must appear only
// once.
TEST_F(PagesTest, EachLeaveRunsTheExitHandlerOnce) {
    Open(CopyOf("demo.vrw"));
    Click(NodeScenes, 0);
    TypeInto(Form->GSName, "Front yard");
    // The focus leaves to the tab bar, then the tab and then the tree are left as well.
    Form->PCScenes->tabBar()->setFocus();
    Settle();
    Form->PCScenes->setCurrentWidget(Form->TabSheet5);
    Click(NodeGame);
    const std::string log = Log();
    size_t count = 0;
    // Each search starts one past the last match, counting every occurrence in the log.
    for (size_t at = log.find("eventnr:= "); at != std::string::npos;
         at = log.find("eventnr:= ", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    // Two lines per exit.
    EXPECT_TRUE(Contains(log, "scenecount=2 IN : unit1"));
}

// The memo's "\n" is stored as "\r\n" and shown back as "\n".
TEST_F(PagesTest, AMemoKeepsItsLinesWithTheDocumentsLineEnd) {
    const std::string package = CopyOf("demo.vrw");
    Open(package);
    // Focus is set first, so leaving for the textures node is a focus change away from the memo.
    Form->MGameDescription->setFocus();
    Form->MGameDescription->setPlainText("First line\nsecond line");
    Click(NodeTextures);
    EXPECT_EQ(ValueIn(package, "xml", "game.xml", "game/description"), "First line\r\nsecond line");
    Click(NodeGame);
    EXPECT_EQ(Form->MGameDescription->toPlainText(), "First line\nsecond line");
}

// The start scene is stored as the chosen scene's id, not its index: with ids 5, 9 and 7, choosing
// index 1 stores "9".
TEST_F(PagesTest, TheStartSceneIsStoredAsTheChosenScenesId) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Ids;
        int Chosen;
        const char* Stored;
    };
    const TCase cases[] = {
        {"ids are the positions", {"1", "2", "3"}, 2, "3"},
        {"ids that are not the positions", {"5", "9", "7"}, 1, "9"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string scenes = "<scenes>";
        // For instance, id "5" at i = 0 yields a scene named "S5" whose world is world1.xml.
        for (size_t i = 0; i < c.Ids.size(); ++i)
            scenes += "<scene><id>" + c.Ids[i] + "</id><name>S" + c.Ids[i] + "</name><world>world" +
                      std::to_string(i + 1) + ".xml</world></scene>";
        const std::string package =
            Write(TGamePackage().Set("xml", "scenes.xml", scenes + "</scenes>"));
        Reopen(package);
        Form->CBGameStartScene->setFocus();
        Form->CBGameStartScene->setCurrentIndex(c.Chosen);
        // setCurrentIndex does not emit activated, so the signal is sent as a user's choice would
        // send it.
        emit Form->CBGameStartScene->activated(c.Chosen);
        Click(NodeItems);
        EXPECT_EQ(ValueIn(package, "xml", "game.xml", "game/startscene"), c.Stored);
        Click(NodeGame);
        // Back on the game page, the stored id is mapped back to the same index.
        EXPECT_EQ(Form->CBGameStartScene->currentIndex(), c.Chosen);
    }
}

// Entry 0 is the placeholder and every event follows as "(id) name"; the scene's start event "7"
// selects index 2, "(7) Open the gate".
TEST_F(PagesTest, TheStartEventListNamesEachEventByItsNumber) {
    TGamePackage game;
    game.Set("events", "2.xml", "<event><id>2</id><name>Ring the bell</name></event>")
        .Set("events", "7.xml", "<event><id>7</id><name>Open the gate</name></event>")
        .Set("xml", "scenes.xml", TGamePackage::ScenesXml("1", "world1.xml", "0", "2", "5", "7"));
    const std::string package = Write(game);
    Open(package);
    Click(NodeScenes, 0);
    std::vector<std::string> entries;
    for (int i = 0; i < Form->WorldStartEvent->count(); ++i)
        entries.push_back(Form->WorldStartEvent->itemText(i).toStdString());
    EXPECT_EQ(entries, (std::vector<std::string>{"select an event", "(2) Ring the bell",
                                                 "(7) Open the gate"}));
    EXPECT_EQ(Form->WorldStartEvent->currentIndex(), 2);

    Form->WorldStartEvent->setFocus();
    Form->WorldStartEvent->setCurrentIndex(0);
    // Choosing the placeholder stores "0" and logs an empty event number.
    emit Form->WorldStartEvent->activated(0);
    Click(NodeGame);
    EXPECT_EQ(ValueIn(package, "xml", "scenes.xml", "scenes/scene/onstartevent"), "0");
    EXPECT_TRUE(Contains(Log(), "MSG : eventnr:=  IN : unit1"));
}

// A scene without onstartevent shows no selection, and its position shows the default "0.0";
// leaving it after an edit writes "0" and "0.0".
TEST_F(PagesTest, ASceneWithoutAStartEventGetsOneOnItsFirstExit) {
    const std::string package = Write(TGamePackage().Set(
        "xml", "scenes.xml",
        "<scenes><scene><id>1</id><name>Start</name><world>world1.xml</world></scene></scenes>"));
    Open(package);
    Click(NodeScenes, 0);
    EXPECT_EQ(Form->WorldStartEvent->currentIndex(), -1);
    // A scene without a start position shows the fields' default.
    EXPECT_EQ(Form->CamXpos->text(), "0.0");
    TypeInto(Form->GSName, "Start");
    Click(NodeGame);
    EXPECT_EQ(ValueIn(package, "xml", "scenes.xml", "scenes/scene/onstartevent"), "0");
    EXPECT_EQ(ValueIn(package, "xml", "scenes.xml", "scenes/scene/player/position/x"), "0.0");
}

// "soon" is not a number, so no event is selected, yet the other fields are filled and no message
// is shown.
TEST_F(PagesTest, AStartEventThatIsNoNumberSelectsNothingAndTheFieldsAreStillFilled) {
    const std::string package = Write(TGamePackage().Set(
        "xml", "scenes.xml", TGamePackage::ScenesXml("1", "world1.xml", "4", "2", "5", "soon")));
    Open(package);
    Click(NodeScenes, 0);
    EXPECT_EQ(Form->WorldStartEvent->currentIndex(), -1);
    EXPECT_EQ(Form->GSName->text(), "Start");
    EXPECT_EQ(Form->CamXpos->text(), "4");
    EXPECT_TRUE(Answers->Texts.empty());
}

// Renaming updates both the tree and the start-scene list; clicking the renamed node again still
// opens scene id "1".
TEST_F(PagesTest, ARenamedSceneIsListedUnderItsNewName) {
    const std::string package = CopyOf("demo.vrw");
    Open(package);
    Click(NodeScenes, 0);
    TypeInto(Form->GSName, "The garden");
    Click(NodeScenes, 1);
    EXPECT_EQ(ChildTexts(NodeScenes), (std::vector<std::string>{"The garden", "The cellar"}));
    EXPECT_EQ(Form->CBGameStartScene->itemText(0), "The garden");
    // The renamed node still opens its own scene, not the one shown last.
    Click(NodeScenes, 0);
    EXPECT_EQ(EditorState.CurrentSceneId, "1");
    EXPECT_EQ(Form->GSName->text(), "The garden");
}

// Storing the item moves its node to the end of the tree, yet the clicked node's item is the one
// shown.
TEST_F(PagesTest, ARenamedItemIsListedUnderItsNewNameAndItsNodeStaysChosen) {
    const std::string package = CopyOf("demo.vrw");
    Open(package);
    Click(NodeItems, 0);
    TypeInto(Form->ItName, "Golden key");
    // The clicked node is the one shown, although storing the item moved it in the tree.
    Click(NodeItems, 1);
    EXPECT_EQ(Form->ItName->text(), "Iron gate");
    EXPECT_EQ(ChildTexts(NodeItems).back(), "Golden key");
    EXPECT_EQ(ValueIn(package, "items", "1.xml", "item/name"), "Golden key");
    // Leaving through the page's own tabs keeps the item's node chosen.
    TypeInto(Form->ItName, "Iron door");
    // Switching to the item page's own tab does not leave the item, so its renamed node stays
    // current and the page stays TSItems.
    Form->PCItems->setCurrentWidget(Form->TsItInfo);
    EXPECT_EQ(Tree().currentItem()->text(0), "Iron door");
    EXPECT_EQ(Page(), Form->TSItems);
}
