// The main window: its start state, menus, the About box, the open dialog, opening packages
// that cannot be opened, and the names assistive tools read.
#include "tests/editor/EditorSession.h"

#include "editor/GLPanel.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace edtest;

// Each test gets a fresh form, answerer and scratch folder from TEditorSession.
class WindowTest : public TEditorSession {};

// This is the state before any package is opened: the welcome page, a hidden tab bar, and a
// disabled tree whose top-level nodes exist but have no children.
TEST_F(WindowTest, StartsOnTheWelcomePageWithTheTreeDisabled) {
    EXPECT_EQ(Form->windowTitle(), "Mossgate");
    EXPECT_EQ(Form->size(), QSize(800, 600));
    EXPECT_EQ(Page(), Form->TSWelcome);
    EXPECT_FALSE(Form->MainEditScreen->tabBar()->isVisible());
    EXPECT_FALSE(Tree().isEnabled());
    ASSERT_EQ(Tree().topLevelItemCount(), TreeNodeCount);
    for (int i = 0; i < TreeNodeCount; ++i) EXPECT_EQ(Top(TTreeNode(i))->childCount(), 0);
    EXPECT_EQ(Tree().width(), 145);
    EXPECT_TRUE(Form->StatusBar1->currentMessage().isEmpty());

    // Tab texts of MainEditScreen, in page order. The count is asserted first, so the indexed loop
    // stays in range.
    const char* captions[] = {"Welcome",   "Game",           "Items",      "Events",
                              "Scenes",    "TSCreateEvent",  "TS3DMeshes", "TSTextures",
                              "tssoundfx", "TSCreateDialog", "TSDialogs",  "TSMusic",
                              "TSScripts"};
    ASSERT_EQ(Form->MainEditScreen->count(), static_cast<int>(std::size(captions)));
    for (int i = 0; i < Form->MainEditScreen->count(); ++i)
        EXPECT_EQ(Form->MainEditScreen->tabText(i), captions[i]);
    // Each page must contain a label whose text is exactly this string. The welcome page appears
    // several times, once for each of its labels.
    const std::pair<QWidget*, const char*> headers[] = {
        {Form->TSGame, "EDIT Game"},
        {Form->TSItems, "EDIT Items"},
        {Form->TSEvents, "EDIT Events"},
        {Form->TSScenes, "EDIT Scene"},
        {Form->TS3DMeshes, "3D Meshes"},
        {Form->TSTextures, "Textures"},
        {Form->tssoundfx, "Sound FX"},
        {Form->TSDialogs, "EDIT Dialogs"},
        {Form->TSCreateDialog, "Create a new Dialog"},
        {Form->TSMusic, "Music"},
        {Form->TSScripts, "Scripts"},
        {Form->TSWelcome, "Mossgate Editor"},
        {Form->TSWelcome, "Welcome to the Mossgate editor."},
        {Form->TSWelcome,
         "Open a game with File > Open, or start one from the starter game with File > New."},
        {Form->TSWelcome, "Help > Index opens it; F1 opens the part about a page."},
    };
    for (const auto& [page, text] : headers) {
        bool found = false;
        // The flag stays true once any label on the page matches.
        for (const QLabel* label : page->findChildren<QLabel*>())
            found = found || label->text() == text;
        EXPECT_TRUE(found) << text;
    }
}

// Every menu entry is flattened to "Menu/Text" with " (disabled)" appended when it is off. The
// lists are compared whole, so order, count and separators all count.
TEST_F(WindowTest, MenusAndToolButtonsOfferOnlyWhatWorks) {
    struct TEntry {
        const char* Menu;
        const char* Text;
        bool Enabled;
    };
    const TEntry entries[] = {
        {"File", "New", true},
        {"File", "Open", true},
        // Nothing opened yet; Save and Save As wait for a package.
        {"File", "Open Recent", false},
        {"File", "Save", false},
        {"File", "Save As...", false},
        {"File", "Export...", false},
        {"File", "E&xit", true},
        {"Edit", "Undo", false},
        {"Edit", "Redo", false},
        // The scene view's object commands, after a separator: nothing to act on yet.
        {"Edit", "", true},
        {"Edit", "Frame selection", false},
        {"Edit", "Delete object", false},
        {"Edit", "Duplicate object", false},
        {"Edit", "Copy object", false},
        {"Edit", "Paste object", false},
        {"Help", "Index", true},
        {"Help", "About", true},
    };
    std::vector<std::string> seen;
    // Each top-level action of the menu bar is expected to carry a menu.
    for (QAction* menu : Form->MainMenu1->actions()) {
        for (QAction* action : menu->menu()->actions())
            seen.push_back(menu->text().toStdString() + "/" + action->text().toStdString() +
                           (action->isEnabled() ? "" : " (disabled)"));
    }
    std::vector<std::string> expected;
    for (const TEntry& e : entries)
        expected.push_back(std::string(e.Menu) + "/" + e.Text + (e.Enabled ? "" : " (disabled)"));
    EXPECT_EQ(seen, expected);

    // Tool buttons share the menu's actions, so ToolButton3 takes Save1's disabled state.
    EXPECT_EQ(Form->ToolButton2->defaultAction(), Form->Open);
    EXPECT_TRUE(Form->ToolButton2->isEnabled());
    EXPECT_EQ(Form->ToolButton1->defaultAction(), Form->New1);
    EXPECT_EQ(Form->ToolButton3->defaultAction(), Form->Save1);
    for (QToolButton* inert : {Form->ToolButton3, Form->ToolButton4, Form->ToolButton5})
        EXPECT_FALSE(inert->isEnabled()) << inert->objectName().toStdString();
}

// Handle only records the buttons and returns false. The answerer's default then keeps the text
// and icon and closes the box.
TEST_F(WindowTest, AboutShowsThePlainBox) {
    QMessageBox::StandardButtons buttons;
    Answers->Handle = [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) buttons = box->standardButtons();
        return false;
    };
    Form->About1->trigger();
    ASSERT_EQ(Answers->Texts, std::vector<std::string>{"Mossgate - Alpha 4"});
    EXPECT_EQ(Answers->Icons[0], QMessageBox::NoIcon);
    EXPECT_EQ(buttons, QMessageBox::Ok);
}

// The first Handle records the dialog's title and filters, then rejects it, so the tree must stay
// disabled.
TEST_F(WindowTest, TheOpenDialogOpensTheChosenPackageAndCancelChangesNothing) {
    const std::string package = CopyOf("starter.vrw");
    QString title;
    QStringList filters;
    Answers->Handle = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->reject();
        return true;
    };
    Form->Open->trigger();
    EXPECT_EQ(title, "Open Game Data");
    EXPECT_EQ(filters, QStringList{"Mossgate (*.vrw *.VRW)"});
    EXPECT_EQ(Form->OpenDialog1->fileMode(), QFileDialog::ExistingFile);
    EXPECT_FALSE(Tree().isEnabled());

    // The second Handle types the package path and accepts. Clicking ToolButton2 goes through the
    // same Open action as the menu.
    Answers->Handle = ChooseFile(package);
    QTest::mouseClick(Form->ToolButton2, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(Tree().isEnabled());
    EXPECT_EQ(ChildTexts(NodeScenes), std::vector<std::string>{"Start"});
}

// A package is opened first, so the test can show that a failed open leaves it in place.
TEST_F(WindowTest, AMissingPackageIsAnErrorAndNothingIsCreated) {
    const std::string demo = CopyOf("demo.vrw");
    Open(demo);
    const std::string missing = Dir / "missing.vrw";
    // OpenPackage returns false and raises one Critical box. It also logs the message and does not
    // create the file.
    EXPECT_FALSE(Form->OpenPackage(QString::fromStdString(missing)));
    ASSERT_EQ(Answers->Texts.size(), 1u);
    EXPECT_TRUE(Contains(Answers->Texts[0], "does not exist")) << Answers->Texts[0];
    EXPECT_EQ(Answers->Icons[0], QMessageBox::Critical);
    EXPECT_TRUE(Contains(Log(), "does not exist"));
    EXPECT_FALSE(fs::exists(missing));
    // The package open before stays open, tree and all.
    EXPECT_EQ(Top(NodeItems)->childCount(), 12);
    Click(NodeItems, 0);
    EXPECT_EQ(Form->ItName->text(), "Brass key");
}

TEST_F(WindowTest, APackageThatCannotBeOpenedLeavesTheOpenOneBeingEdited) {
    const std::string demo = CopyOf("demo.vrw");
    const std::string damaged = Dir / "damaged.vrw";
    // 300 bytes of the value 7, which is not a readable package.
    const std::vector<uint8_t> junk(300, 7);
    WriteFileBytes(damaged, junk);
    // A package written with "xml/scenes.xml" left out. Its bytes are kept so they can be compared
    // after the failed open.
    const std::string noScenes = Write(TGamePackage().Leave("xml", "scenes.xml"), "noscenes.vrw");
    const std::vector<uint8_t> noScenesBytes = ReadFileBytes(noScenes);
    Open(demo);
    for (const std::string& bad : {damaged, noScenes}) {
        SCOPED_TRACE(bad);
        Answers->Texts.clear();
        // Each bad package raises exactly one box, and OpenPackage returns false. Texts is cleared
        // first, so the count covers only this attempt.
        EXPECT_FALSE(Form->OpenPackage(QString::fromStdString(bad)));
        EXPECT_EQ(Answers->Texts.size(), 1u);
    }
    // An edit typed after the failed opens must reach demo.vrw's game.xml when the form closes.
    // Neither bad file may change, byte for byte.
    TypeInto(Form->MGameDescription, "Still the demo");
    Form->close();
    EXPECT_EQ(ValueIn(demo, "xml", "game.xml", "game/description"), "Still the demo");
    EXPECT_EQ(ReadFileBytes(damaged), junk);
    EXPECT_EQ(ReadFileBytes(noScenes), noScenesBytes);
}

// Accessible names, read through QAccessible. Several fields share "Name:", so the names are
// checked per widget.
TEST_F(WindowTest, ControlsCarryTheNamesAssistiveToolsRead) {
    const std::pair<QWidget*, const char*> names[] = {
        {Form->GameManagementTree, "Game management tree"},
        {Form->MGameDescription, "Game description"},
        {Form->GSDescription, "Scene description"},
        {Form->ItDescription, "Item description"},
        {Form->CBGameStartScene, "Startscene:"},
        {Form->EGameAuthorName, "Name:"},
        {Form->GSName, "Name:"},
        {Form->CamXpos, "X:"},
        {Form->WorldStartEvent, "World Start Event"},
        {Form->PlayerItem, "Player"},
        {Form->ItName, "Name:"},
        {Form->DeleteItem, "Delete"},
        {Form->ToolButton2, "Open"},
    };
    for (const auto& [widget, name] : names) {
        SCOPED_TRACE(widget->objectName().toStdString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
    }
}

TEST_F(WindowTest, AViewOnADisplayWithoutOpenGLSaysSoInsteadOfAborting) {
    // The offscreen platform has no OpenGL, like an X server without GLX.
    Open(CopyOf("starter.vrw"));
    // The scene page is opened, and its tabs are switched to TSScenesEdit so that GLPanel3 becomes
    // visible.
    Click(NodeScenes, 0);
    Form->PCScenes->setCurrentWidget(Form->TabSheet4);
    Form->PCScenes->setCurrentWidget(Form->TSScenesEdit);
    Settle();
    // Without OpenGL, the panel shows a child label named "NoOpenGL" and reports no ready context.
    auto* note = Form->GLPanel3->findChild<QLabel*>("NoOpenGL");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(Form->GLPanel3->ContextReady());
}
