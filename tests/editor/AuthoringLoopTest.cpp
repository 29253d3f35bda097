// The kit's end-to-end test of authoring: a game begun with "vrw new" is made through the
// editor's widgets alone (a texture and a sound imported, a cube inserted, moved with the
// mouse, coloured, textured and made an item, an event that shows a text and removes the
// cube, given to the item's Get verb, and a dialog with a topic that an event started by the
// item's Talk verb opens), and then played in the player, where a click on the cube, Talk,
// the topic and Get do what the game says.
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/seltex.h"
#include "tests/editor/EditorGLSession.h"
#include "tests/editor/SceneViewInput.h"
#include "tests/sound/WavBytes.h"
#include "tests/support/ImageBytes.h"

#include <algorithm>

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace edtest {
namespace {

using vrwtest::TShot;

bool Magenta(const TRGBA& c) {
    return c.R > 60 && c.B > 60 && c.R > 2 * c.G && c.B > 2 * c.G;
}

// The player's message line: the text is drawn in white 30 to 46 units above the bottom.
std::vector<bool> MessageInk(const TShot& shot) {
    std::vector<bool> ink;
    for (int y = 434; y < 450; ++y)
        for (int x = 0; x < shot.Width; ++x) {
            const TRGBA c = shot.At(x, y);
            ink.push_back(c.R > 200 && c.G > 200 && c.B > 200);
        }
    return ink;
}

class AuthoringLoopTest : public vrwtest::TEngineSession {
protected:
    void SetUp() override {
        vrwtest::TEngineSession::SetUp();
        if (IsSkipped()) return;
        if (!StartGLApplication()) GTEST_SKIP() << "no X server for GL widgets";
        SetTemplateDirectory(std::string(VRW_BINARY_DIR) + "/editor/templates");
        StartForm(Dir / "editor", Answers, Form);
    }
    void TearDown() override {
        StopForm(Answers, Form);
        SetTemplateDirectory("");
        vrwtest::TEngineSession::TearDown();
    }

    std::string FileOnDisk(const std::string& name, const std::string& bytes) {
        const std::string path = Dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void ClickNode(TTreeNode top, int child = -1) {
        QTreeWidget& tree = *Form->GameManagementTree;
        QTreeWidgetItem* node = tree.topLevelItem(top);
        if (child >= 0) {
            node->setExpanded(true);
            node = node->child(child);
        }
        tree.scrollToItem(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
        Settle();
    }
    // The child of top whose text is text, by its index.
    int ChildNamed(TTreeNode top, const std::string& text) {
        QTreeWidgetItem* node = Form->GameManagementTree->topLevelItem(top);
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0).toStdString() == text) return i;
        ADD_FAILURE() << "no node " << text;
        return 0;
    }
    void ClickTab(QTabWidget* tabs, QWidget* page) {
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
        Settle();
    }
    void Press(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    // Chooses path in the file dialog that add opens, as a user types it.
    void Import(TTreeNode library, QPushButton* add, const std::string& path) {
        ClickNode(library);
        Answers->Handle = ChooseFile(path);
        Press(add);
        Answers->Handle = nullptr;
    }
    void Type(QLineEdit* edit, const std::string& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    void FocusCell(int row, int column) {
        Form->GeActions->setFocus();
        Form->GeActions->setCurrentCell(row, column);
        Settle();
    }
    static int EntryStartingWith(const QComboBox& box, const std::string& start) {
        for (int i = 0; i < box.count(); ++i)
            if (box.itemText(i).startsWith(QString::fromStdString(start))) return i;
        return -1;
    }
    static void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
        Settle();
    }
    void ClickScreen(int x, int y) {
        Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
    }
    bool EngineLogHas(const std::string& text) {
        return vrwtest::WaitFor([&] { return Log().find(text) != std::string::npos; });
    }

    TXMLNode& Last() { return *WorldState.World->ChildAt(WorldState.World->ChildCount() - 1); }

    std::unique_ptr<TModalAnswerer> Answers;
    std::unique_ptr<TForm1> Form;
};

TEST_F(AuthoringLoopTest, AGameMadeInTheEditorIsPlayedInThePlayer) {
    // The player plays the package named after it.
    const std::string package = Dir / "engine.VRW";
    vrwtest::RunCommand({VRW_PROGRAM, "new", package}, {}, Dir.Path());
    ASSERT_TRUE(fs::exists(package)) << "vrw new made no package";
    ASSERT_TRUE(Form->OpenPackage(QString::fromStdString(package)));

    Import(NodeTextures, Form->BTextureAdd, FileOnDisk("crate.bmp", BitmapBytes(8, 8, [](int, int) {
                                                           return TRGB{255, 0, 255};
                                                       })));
    const TBytes wav = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", TBytes(400, 0))});
    Import(NodeSoundFX, Form->BSoundFXAdd,
           FileOnDisk("thud.wav", std::string(wav.begin(), wav.end())));
    // Images come in converted to Targa textures under the name with ".tga".
    EXPECT_TRUE(HasEntry(package, "textures", "crate.tga"));
    EXPECT_TRUE(HasEntry(package, "soundfx", "thud.wav"));

    // A cube in the scene, between the player's start and the starter's own block.
    ClickNode(NodeScenes, 0);
    ClickTab(Form->PCScenes, Form->TSScenesEdit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->GLPanel3->ContextReady(); }, 10000));
    Settle();
    Form->SEMINCube->trigger();
    Settle();
    const auto listed = Form->lbitemnames->findItems("cubenr4", Qt::MatchExactly);
    ASSERT_EQ(listed.size(), 1);
    QTest::mouseClick(Form->lbitemnames->viewport(), Qt::LeftButton, {},
                      Form->lbitemnames->visualItemRect(listed.first()).center());
    Settle();
    ASSERT_EQ(WorldState.SubjectName, "cubenr4");
    // Moved with the mouse, on the grid: along the ground to (1, 1), then down to a height
    // of 2.5, where the player sees it.
    TGLPanel& view = *Form->GLPanel3;
    const TFirstPersonCamera& camera = *WorldState.Camera;
    const auto at = [&](const char* axis) { return std::stod(Last().ChildValue(axis)); };
    Form->SESnap->click();
    const double top = at("position/y") + 0.5;
    DragInView(view, ViewPixel(view, camera, {at("position/x"), top, at("position/z")}),
               ViewPixel(view, camera, {1, top, 1}), Qt::LeftButton);
    DragInView(view, ViewPixel(view, camera, {1, top, 1}), ViewPixel(view, camera, {1, 3, 1}),
               Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Last().ChildValue("position/x"), "1");
    EXPECT_EQ(Last().ChildValue("position/y"), "2.5");
    EXPECT_EQ(Last().ChildValue("position/z"), "1");

    // A colour that keeps the texture's own.
    Form->ObjectProperties->setCurrentWidget(Form->Color);
    Answers->Handle = [](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        if (!dialog) return false;
        dialog->setCurrentColor(QColor(255, 160, 255));
        dialog->accept();
        return true;
    };
    Press(Form->PickColorDiffuseB);
    Answers->Handle = nullptr;
    Press(Form->ApplyColor);
    EXPECT_EQ(Last().ChildValue("color/diffuse/green"), "160");

    // Its texture from the texture picker.
    Form->ObjectProperties->setCurrentWidget(Form->TabSheet2);
    Answers->Handle = [&](QWidget* modal) {
        if (modal != Form->SelectTexture) return false;
        const auto found =
            Form->SelectTexture->LVTextures->findItems("crate.tga", Qt::MatchExactly);
        if (found.isEmpty()) return false;
        Form->SelectTexture->LVTextures->setCurrentItem(found.first());
        QTest::mouseClick(Form->SelectTexture->OKBtn, Qt::LeftButton);
        return true;
    };
    Press(Form->SEBLoadTexture);
    Answers->Handle = nullptr;

    // The cube becomes an item; leaving the Edit tab stores the world.
    Form->ObjectProperties->setCurrentWidget(Form->TabSheet3);
    Press(Form->SEBWorldToItem);
    ClickTab(Form->PCScenes, Form->TabSheet4);
    ASSERT_EQ(Form->GameManagementTree->topLevelItem(NodeItems)->childCount(), 1);
    EXPECT_EQ(ValueIn(package, "items", "1.xml", "item/world_id"), "4");

    // The event: a text, then the item leaves the world.
    ClickNode(NodeEvents);
    Type(Form->neweventE, "Take the box");
    Press(Form->neweventB);
    ClickNode(NodeEvents, 1);
    ASSERT_EQ(EditorState.CurrentEventEntry, "2");
    ClickTab(Form->PCEvents, Form->TsEvActions);
    Form->ActionCommands.at("Name1")->trigger();
    FocusCell(0, 2);
    Type(Form->Edit1, "You take the box.");
    QTest::keyClick(Form->Edit1, Qt::Key_Return);
    Form->ActionCommands.at("Iteminworld1")->trigger();
    FocusCell(1, 2);
    Choose(Form->ItemComboBox, EntryStartingWith(*Form->ItemComboBox, "(1) "));
    ClickTab(Form->PCEvents, Form->TsEvGeneral);
    EXPECT_EQ(ValueIn(package, "events", "2.xml", "event/actions/action/parameter"),
              "You take the box.");

    // A dialog with one topic, and an event that starts it.
    ClickNode(NodeDialogs);
    Type(Form->newdialogE, "Guard");
    Press(Form->newdialogB);
    ASSERT_EQ(Form->MainEditScreen->currentWidget(), Form->TSDialogs);
    Press(Form->DlgTopicAdd);
    Type(Form->DlgTopicLine, "Hello?");
    Form->DlgTopicAnswer->setFocus();
    QTest::keyClicks(Form->DlgTopicAnswer, "Go away.");
    ClickNode(NodeEvents);
    EXPECT_EQ(ValueIn(package, "dialogs", "1.xml", "dialog/topics/topic/answer"), "Go away.");
    Type(Form->neweventE, "Chat");
    Press(Form->neweventB);
    ClickNode(NodeEvents, ChildNamed(NodeEvents, "Chat"));
    ASSERT_EQ(EditorState.CurrentEventEntry, "3");
    ClickTab(Form->PCEvents, Form->TsEvActions);
    Form->ActionCommands.at("Startsubject1")->trigger();
    FocusCell(0, 2);
    Choose(Form->ItemComboBox, EntryStartingWith(*Form->ItemComboBox, "(1) Guard"));
    ClickTab(Form->PCEvents, Form->TsEvGeneral);
    EXPECT_EQ(ValueIn(package, "events", "3.xml", "event/actions/action/parameter"), "1");

    // The item's Get verb runs the first event, its Talk verb the second.
    ClickNode(NodeItems, 0);
    ClickTab(Form->PCItems, Form->TsItEvents);
    Choose(Form->ItEvGet, EntryStartingWith(*Form->ItEvGet, "(2) "));
    Choose(Form->ItEvTalk, EntryStartingWith(*Form->ItEvTalk, "(3) "));
    ClickTab(Form->PCItems, Form->TSItGeneral);
    EXPECT_EQ(ValueIn(package, "items", "1.xml", "item/events/get"), "2");
    EXPECT_EQ(ValueIn(package, "items", "1.xml", "item/events/talk"), "3");
    Form->close();
    Form.reset();
    ResetWorldState();

    Engine.Start({Program.string()}, Dir.Path(), Env(), Dir.Path() / "engine.out");
    // The title bar reads the game's title, which vrw new takes from the file's name.
    ASSERT_TRUE(vrwtest::WaitFor([&] {
        return (EngineWindow = vrwtest::FindWindowNamed(Display, "engine")) != 0;
    })) << vrwtest::ReadText(Dir.Path() / "engine.out");
    ASSERT_TRUE(EngineLogHas("inittexturesandobjects finished")) << Log();
    Xdotool({"mousemove", "--sync", "320", "470"});
    TShot shot;
    ASSERT_TRUE(vrwtest::WaitFor([&] { return (shot = Shot()).Count(Magenta) > 200; }))
        << "the textured cube is not in view";
    // The middle of the cube's pixels.
    long sumX = 0, sumY = 0, n = 0;
    for (int y = 0; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x)
            if (Magenta(shot.At(x, y))) sumX += x, sumY += y, ++n;
    const int cx = static_cast<int>(sumX / n), cy = static_cast<int>(sumY / n);
    // Talk opens the dialog (Talk ends the verb menu's first row); the topic is answered;
    // "Bye" leaves. The menu opens 4 units above the pointer, moved in from the edges.
    const int menuX = std::min(cx, 640 - 240), menuY = std::clamp(cy - 4, 0, 480 - 118);
    ClickScreen(cx, cy);
    ASSERT_TRUE(EngineLogHas("picked cubenr4 (id 4)")) << Log();
    ClickScreen(menuX + 204, menuY + 44);
    EXPECT_TRUE(EngineLogHas("dialog 1 (Guard) opened")) << Log();
    ClickScreen(320, 222);
    EXPECT_TRUE(EngineLogHas("dialog 1, \"Hello?\": Go away.")) << Log();
    ClickScreen(508, 371);
    EXPECT_TRUE(EngineLogHas("dialog 1 closed")) << Log();

    const size_t picks = Log().size();
    ClickScreen(cx, cy);
    ASSERT_TRUE(vrwtest::WaitFor([&] {
        return Log().find("picked cubenr4 (id 4)", picks) != std::string::npos;
    })) << Log();
    const std::vector<bool> before = MessageInk(Shot());
    // Get is the third button of the first row.
    ClickScreen(menuX + 146, menuY + 44);
    EXPECT_TRUE(EngineLogHas("Get cubenr4: event 2: You take the box.")) << Log();
    EXPECT_TRUE(vrwtest::WaitFor([&] {
        const std::vector<bool> ink = MessageInk(Shot());
        return ink != before && std::count(ink.begin(), ink.end(), true) > 60;
    })) << "the message line does not show the event's text";
    EXPECT_TRUE(vrwtest::WaitFor([&] { return Shot().Count(Magenta) < 20; }))
        << "the cube is still drawn";
}

} // namespace
} // namespace edtest
