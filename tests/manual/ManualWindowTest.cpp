// The manual inside the editor: Help > Index opens its contents, F1 the section about the page
// the author is on, and links between pages land on their headings.
#include "editor/EditorDocs.h"
#include "editor/ManualWindow.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "tests/manual/ManualText.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace manualtest {
namespace {

class ManualWindowTest : public testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_manual";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        SetManualDirectory(QString::fromStdString(ManualDir().string()));
        ResetWorldState();
        ResetEditorState();
        // An error box would wait for a click that never comes: it is closed and kept.
        QObject::connect(&Boxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "message box: " << box->text().toStdString();
                box->reject();
            }
        });
        Boxes.start(20);
        Form = std::make_unique<TForm1>();
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void TearDown() override {
        Form.reset();
        ResetWorldState();
        SetManualDirectory({});
    }
    void OpenDemo() {
        const fs::path copy = Dir.Path() / "demo.vrw";
        fs::copy_file(fs::path(VRW_BINARY_DIR) / "demo" / "demo.vrw", copy);
        ASSERT_TRUE(Form->OpenPackage(QString::fromStdString(copy.string())));
    }
    // Chooses a node of the game tree, as the author does with the arrow keys.
    void Choose(TTreeNode top, int child = -1) {
        QTreeWidgetItem* node = Form->GameManagementTree->topLevelItem(top);
        if (child >= 0) node = node->child(child);
        Form->GameManagementTree->setCurrentItem(node);
        emit Form->GameManagementTree->KeyboardSelected();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
    TManualWindow* Window() const { return Form->findChild<TManualWindow*>("ManualWindow"); }
    // The heading the manual window has marked.
    std::string MarkedHeading() const {
        return Window()->Browser()->textCursor().block().text().toStdString();
    }

    TTempDir Dir;
    QTimer Boxes;
    std::unique_ptr<TForm1> Form;
};

TEST_F(ManualWindowTest, HelpIndexShowsTheContents) {
    ASSERT_TRUE(Form->Index1->isEnabled());
    Form->Index1->trigger();
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_TRUE(Window()->Browser()->source().path().endsWith("/index.md"));
    EXPECT_TRUE(Window()->Browser()->toPlainText().startsWith("The Mossgate author's manual"));
}

TEST_F(ManualWindowTest, F1OpensTheSectionOfThePageShown) {
    const struct {
        const char* Heading;
        const char* File;
        TTreeNode Node;
        int Child;
        QTabWidget* Tabs;
        QWidget* Tab;
    } cases[] = {
        {"The window", "03-editor.md", TreeNodeCount, -1, nullptr, nullptr},
        {"The game page", "03-editor.md", NodeGame, -1, Form->PCGameInfo, Form->TSAuthor},
        {"The scene page", "03-editor.md", NodeScenes, 0, nullptr, nullptr},
        {"The scene's Edit tab", "03-editor.md", NodeScenes, 0, Form->PCScenes,
         Form->TSScenesEdit},
        {"The item's Events tab", "03-editor.md", NodeItems, 0, Form->PCItems, Form->TsItEvents},
        {"Writing an event", "04-events.md", NodeEvents, 0, Form->PCEvents, Form->TsEvActions},
        {"The dialog pages", "03-editor.md", NodeDialogs, 0, nullptr, nullptr},
        {"The libraries", "03-editor.md", NodeTextures, -1, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Heading);
        // The manual window took the focus last time; the author comes back to the form.
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        // The start page comes before any package is open.
        if (c.Node == TreeNodeCount) {
            ASSERT_EQ(Form->MainEditScreen->currentWidget(), Form->TSWelcome);
        } else {
            if (!GamePackageOpen()) OpenDemo();
            Choose(c.Node, c.Child);
            if (c.Tabs) c.Tabs->setCurrentWidget(c.Tab);
        }
        QTest::keyClick(Form->GameManagementTree, Qt::Key_F1);
        QApplication::processEvents();
        ASSERT_NE(Window(), nullptr);
        EXPECT_TRUE(Window()->Browser()->source().path().endsWith(QString("/") + c.File));
        EXPECT_EQ(MarkedHeading(), c.Heading);
    }
}

TEST_F(ManualWindowTest, ALinkToAnotherPagesHeadingLandsOnIt) {
    TManualWindow* window = ShowManual(Form.get(), {"01-getting-started.md", {}});
    // The link the first page gives to the findings of vrw check.
    emit window->Browser()->anchorClicked(QUrl("07-package.md#vrw-check"));
    QApplication::processEvents();
    EXPECT_TRUE(window->Browser()->source().path().endsWith("/07-package.md"));
    EXPECT_GT(window->Browser()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(MarkedHeading(), "vrw check");
}

TEST_F(ManualWindowTest, AMissingManualSaysWhereItWasLookedFor) {
    SetManualDirectory("/nonexistent/manual");
    TManualWindow* window = ShowManual(Form.get(), {"index.md", {}});
    EXPECT_TRUE(window->Browser()->toPlainText().contains("/nonexistent/manual/index.md"));
}

} // namespace
} // namespace manualtest
