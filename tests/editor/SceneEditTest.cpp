// The scene's Edit tab on a real GL view: showing a scene, walking, inserting and picking
// objects, the property tabs and their save point, removal, undo, the view's pixels, and a
// scene built here as the player draws it.
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/SceneObjects.h"
#include "tests/editor/EditorGLSession.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <deque>
#include <regex>
#include <set>

namespace edtest {
namespace {

bool Red(QRgb p) {
    return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
}

// The element as text, without the texture ids the engine writes whenever it loads the
// textures (undo reloads them).
std::string Serialised(const TXMLNode& element) {
    TXMLNode root;
    root.AddChild(CloneNode(element));
    TMemoryStream text;
    root.SaveToStream(text);
    return std::regex_replace(text.AsString(), std::regex("<bitmapid>[0-9]*</bitmapid>"), "");
}

class SceneEditTest : public TEditorSession {
protected:
    void SetUp() override {
        if (!StartGLApplication()) GTEST_SKIP() << "no X server for GL widgets";
        SetTemplateDirectory(std::string(VRW_BINARY_DIR) + "/editor/templates");
        TEditorSession::SetUp();
        // Colour dialogs take the next colour of the queue.
        Answers->Handle = [this](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            if (!dialog || Colours.empty()) return false;
            dialog->setCurrentColor(Colours.front());
            Colours.pop_front();
            dialog->accept();
            return true;
        };
    }
    void TearDown() override {
        TEditorSession::TearDown();
        SetTemplateDirectory("");
    }

    void ShowEditTab(int scene = 0) {
        Click(NodeScenes, scene);
        Form->PCScenes->setCurrentWidget(Form->TabSheet4);
        Form->PCScenes->setCurrentWidget(Form->TSScenesEdit);
        Settle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->GLPanel3->ContextReady(); }, 10000));
        Settle();
    }
    void OpenStarter() {
        Package = CopyOf("starter.vrw");
        Open(Package);
        ShowEditTab();
    }
    // Leaves the Edit tab (the save point of the property tabs).
    void LeaveTabs() {
        Form->PCScenes->setCurrentWidget(Form->TabSheet4);
        Settle();
    }

    TFirstPersonCamera& Camera() { return *WorldState.Camera; }
    TXMLNode& World() { return *WorldState.World; }
    TXMLNode& Last() { return *World().ChildAt(World().ChildCount() - 1); }
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (int i = 0; i < Form->lbitemnames->count(); ++i)
            names.push_back(Form->lbitemnames->item(i)->text().toStdString());
        return names;
    }
    void Insert(QAction* command) {
        command->trigger();
        Settle();
    }
    void SelectInList(const std::string& name) {
        const auto found =
            Form->lbitemnames->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name;
        QTest::mouseClick(Form->lbitemnames->viewport(), Qt::LeftButton, {},
                          Form->lbitemnames->visualItemRect(found.first()).center());
        Settle();
    }
    // Inserts a cube and selects it through the list: the camera faces it from 3.5 away.
    void InsertAndFaceCube() {
        Insert(Form->SEMINCube);
        SelectInList(Last().ChildValue("name"));
    }
    QPoint Centre() { return {Form->GLPanel3->width() / 2, Form->GLPanel3->height() / 2}; }
    void ClickView(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Form->GLPanel3, button, {}, at);
        Settle();
    }
    // A button of a property tab, clicked as the user does (the tab shown first).
    void Press(QWidget* tab, QAbstractButton* button) {
        Form->ObjectProperties->setCurrentWidget(tab);
        Settle();
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    void Type(QLineEdit* edit, const std::string& text) {
        edit->setText(QString::fromStdString(text));
    }
    void SetColours(std::initializer_list<QColor> four) {
        Colours.assign(four.begin(), four.end());
        for (QPushButton* button : {Form->PickColorAmbientB, Form->PickColorDiffuseB,
                                    Form->PickColorSpecularB, Form->PickColorEmissionB})
            Press(Form->Color, button);
    }
    // Makes the selected object glow red whatever the light.
    void MakeRed() {
        SetColours({Qt::black, Qt::black, Qt::black, QColor(255, 0, 0)});
        Press(Form->Color, Form->ApplyColor);
    }
    void Place(const std::array<std::string, 3>& at) {
        Type(Form->SEBExpos, at[0]);
        Type(Form->SEBEypos, at[1]);
        Type(Form->SEBEzpos, at[2]);
        Press(Form->TabSheet1, Form->SEBApply);
    }
    QImage Picture() { return Form->GLPanel3->GrabPicture(); }
    // Mean column of the red pixels, -1 without any.
    static double RedColumn(const QImage& picture) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (Red(picture.pixel(x, y))) sum += x, ++n;
        return n ? sum / n : -1;
    }

    // The world document as the package holds it.
    std::unique_ptr<TXMLNode> StoredWorld() {
        TDataFile file(Package);
        TMemoryStream text;
        if (file.ReadEntry("worlds", "world1.xml", text) < 0) return nullptr;
        return TXMLStringReader(text.AsString()).Parse();
    }
    static const TXMLNode* Named(const TXMLNode* root, const std::string& name) {
        const TXMLNode* world = root ? root->FindChild("world") : nullptr;
        if (!world) return nullptr;
        const int index = FindObjectByName(*world, name);
        return index < 0 ? nullptr : world->ChildAt(index);
    }

    // Ctrl+Z with modifiers, in the window as it has the focus.
    void Shortcut(Qt::KeyboardModifiers modifiers) {
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_Z, modifiers);
        Settle();
    }

    std::string Package;
    std::deque<QColor> Colours;
};

TEST_F(SceneEditTest, ShowingTheTabPreparesTheSceneAtItsStartAndListsItsObjects) {
    OpenStarter();
    EXPECT_TRUE(Form->GLPanel3->isVisible());
    EXPECT_TRUE(Form->GLPanel3->isEnabled());
    // The first frame applies the fall step the scene load leaves.
    EXPECT_FLOAT_EQ(Camera().Position.Y, 3.2f);
    EXPECT_FLOAT_EQ(Camera().Position.Z, 6.0f);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Floor", "cubenr3"}));
    EXPECT_EQ(Form->Panel5Height(), 1);
    EXPECT_EQ(Form->Panel5Toggle(), 1);
    EXPECT_NE(Log().find("Load Scene:1"), std::string::npos);

    LeaveTabs();
    EXPECT_FALSE(Form->GLPanel3->isVisible());
    EXPECT_FALSE(Form->GLPanel3->isEnabled());
    Form->GLPanel3->Redraw(); // a hidden, disabled view ignores it
}

TEST_F(SceneEditTest, AnotherSceneReplacesTheWorldTheCameraAndTheLight) {
    TGamePackage package;
    package.Set("xml", "scenes.xml",
                "<scenes><scene><id>1</id><name>Lit</name><world>world1.xml</world><player>"
                "<position><x>0</x><y>2</y><z>5</z></position></player><onstartevent>0"
                "</onstartevent></scene><scene><id>2</id><name>Dark</name><world>world2.xml"
                "</world><player><position><x>7</x><y>1</y><z>-2</z></position></player>"
                "<onstartevent>0</onstartevent></scene></scenes>");
    package.World("<object><id>1</id><name>sun</name><type>light</type><position><x>1</x>"
                  "<y>2</y><z>3</z></position></object><object><id>2</id><name>box</name>"
                  "<type>Cube</type><position><x>0</x><y>0</y><z>0</z></position></object>");
    package.Set("worlds", "world2.xml",
                "<world><object><id>1</id><name>first</name><type>Cube</type><position><x>0</x>"
                "<y>0</y><z>0</z></position></object><object><id>4</id><name>crate</name>"
                "<type>Cube</type><position><x>0</x><y>0</y><z>0</z></position></object></world>");
    Package = Write(package);
    Open(Package);
    ShowEditTab(0);
    EXPECT_EQ(WorldState.LightPosition[0], 1.0f);
    EXPECT_EQ(Listed(), std::vector<std::string>{"box"});
    ShowEditTab(1);
    EXPECT_EQ(Listed(), std::vector<std::string>{"crate"});
    EXPECT_FLOAT_EQ(Camera().Position.X, 7.0f);
    EXPECT_FLOAT_EQ(Camera().Position.Y, 0.9f);
    EXPECT_EQ(WorldState.LightPosition, (std::array<float, 4>{100.0f, 100.0f, 100.0f, 0.0f}));
}

TEST_F(SceneEditTest, KeysAndButtonsMoveTheCameraOneStepEach) {
    OpenStarter();
    QWidget* view = Form->GLPanel3;
    const struct {
        const char* Name;
        std::function<void()> Act;
        float Dx, Dy, Dz, Dyaw;
        int Frames;
    } cases[] = {
        {"A pressed and released", [&] { QTest::keyClick(view, Qt::Key_A); }, 0, 0, -0.2f, 0, 2},
        {"Z", [&] { QTest::keyClick(view, Qt::Key_Z); }, 0, 0, 0.2f, 0, 2},
        {"N", [&] { QTest::keyClick(view, Qt::Key_N); }, 0, 0, 0, 0.8f, 2},
        {"M", [&] { QTest::keyClick(view, Qt::Key_M); }, 0, 0, 0, -0.8f, 2},
        {"L", [&] { QTest::keyClick(view, Qt::Key_L); }, 0, -0.2f, 0, 0, 2},
        {"P", [&] { QTest::keyClick(view, Qt::Key_P); }, 0, 0.2f, 0, 0, 2},
        {"&u", [&] { Form->ToolButton6->click(); }, 0, 0, -0.2f, 0, 1},
        {"&d", [&] { Form->ToolButton7->click(); }, 0, 0, 0.2f, 0, 1},
        {"&l", [&] { Form->ToolButton8->click(); }, 0, 0, 0, 0.8f, 1},
        {"&r", [&] { Form->ToolButton9->click(); }, 0, 0, 0, -0.8f, 1},
        {"Up arrow on the form", [&] { QTest::keyClick(view, Qt::Key_Up); }, 0, 0, -0.2f, 0, 2},
        {"Right arrow", [&] { QTest::keyClick(view, Qt::Key_Right); }, 0, 0, 0, -0.8f, 2},
    };
    for (const auto& c : cases) {
        // Level and facing along -z, so that walking changes z only.
        Camera().Rotation = {};
        const TCameraPosition before = Camera().Position;
        const int frames = Form->GLPanel3->Presented();
        c.Act();
        Settle();
        const TCameraPosition& after = Camera().Position;
        EXPECT_NEAR(after.X - before.X, c.Dx, 1e-4) << c.Name;
        EXPECT_NEAR(after.Y - before.Y, c.Dy, 1e-4) << c.Name;
        EXPECT_NEAR(after.Z - before.Z, c.Dz, 1e-4) << c.Name;
        EXPECT_NEAR(Camera().Rotation.Yaw, c.Dyaw, 1e-4) << c.Name;
        EXPECT_EQ(WorldState.WalkStep, 0.0f) << c.Name;
        EXPECT_EQ(WorldState.TurnStep, 0.0f) << c.Name;
        EXPECT_EQ(WorldState.FallStep, 0.0f) << c.Name;
        // A key in the view draws on its press and on its release; a step draws once.
        EXPECT_EQ(Form->GLPanel3->Presented() - frames, c.Frames) << c.Name;
    }
}

TEST_F(SceneEditTest, EveryPrimitiveIsInsertedAtTheCameraListedAndStored) {
    OpenStarter();
    const struct {
        QAction* Command;
        const char* Type;
        const char* Name;
    } cases[] = {{Form->SEMINPlane, "Plane", "planenr4"},
                 {Form->SEMINCube, "Cube", "cubenr5"},
                 {Form->Pyramid1, "Pyramid", "pyramidnr6"},
                 {Form->Cylinder1, "Cylinder", "Cylindernr7"},
                 {Form->SEMINtrigger, "Trigger", "Triggernr8"}};
    float x = 0.0f;
    for (const auto& c : cases) {
        // Side by side, each one facing the camera from its own place.
        Camera().Position.X = x += 3.0f;
        Insert(c.Command);
        EXPECT_EQ(Last().ChildValue("type"), c.Type);
        EXPECT_EQ(Last().ChildValue("name"), c.Name);
        EXPECT_EQ(Last().ChildValue("position/x"), CoordinateText(x));
        EXPECT_EQ(Last().ChildValue("position/z"), "6");
        EXPECT_EQ(Last().ChildValue("position/y"), "3.20000004768372");
        EXPECT_EQ(Listed().back(), c.Name);
        // Insertion is a save point.
        const auto stored = StoredWorld();
        const TXMLNode* object = Named(stored.get(), c.Name);
        ASSERT_NE(object, nullptr) << c.Name;
        EXPECT_EQ(object->ChildValue("type"), c.Type);
    }
    EXPECT_EQ(WorldState.DrawOrder.size(), static_cast<size_t>(World().ChildCount()));

    // Each one, faced through the list, is picked by a click in the middle of the view.
    for (const auto& c : cases) {
        SelectInList(c.Name);
        const int32_t id = WorldState.SubjectId;
        ClickView({2, 2});
        ASSERT_EQ(WorldState.SubjectId, 0) << c.Name;
        ClickView(Centre());
        EXPECT_EQ(WorldState.SubjectId, id) << c.Name;
        EXPECT_EQ(WorldState.SubjectName, c.Name);
    }

    // The cylinder's list entry selects it, and the camera faces it.
    SelectInList("Cylindernr7");
    EXPECT_EQ(WorldState.SubjectId, 7);
    EXPECT_EQ(EditorState.SelectedObjectIndex, 6);
    EXPECT_EQ(Form->Panel5Height(), 150);
    EXPECT_EQ(Form->ObjectNameLabel->text().toStdString(), "Cylindernr7");
    const TXMLNode& cylinder = *World().ChildAt(6);
    EXPECT_NEAR(Camera().Position.Z, std::stod(cylinder.ChildValue("position/z")) + 3.5, 1e-4);
    EXPECT_EQ(Camera().Rotation, TCameraRotation{});
}

TEST_F(SceneEditTest, AClickInTheViewPicksTheObjectThereAndMovingItMovesItOnScreen) {
    OpenStarter();
    InsertAndFaceCube();
    const int32_t id = WorldState.SubjectId;
    MakeRed();
    // Clicking empty space drops the panel; clicking the cube selects it again.
    ClickView({2, 2});
    EXPECT_EQ(WorldState.SubjectId, 0);
    EXPECT_EQ(Form->Panel5Height(), 1);
    ClickView(Centre());
    EXPECT_EQ(WorldState.SubjectId, id);
    EXPECT_EQ(Form->Panel5Height(), 150);
    EXPECT_FALSE(Form->SEBApply->isHidden());

    const QImage before = Picture();
    ASSERT_TRUE(Red(before.pixel(Centre()))) << "the cube faces the camera";
    Place({std::to_string(std::stod(Last().ChildValue("position/x")) + 1),
           Last().ChildValue("position/y"), Last().ChildValue("position/z")});
    const QImage after = Picture();
    EXPECT_GT(RedColumn(after), RedColumn(before) + 30);
}

TEST_F(SceneEditTest, ARightClickSelectsNothingUntilTheSceneIsPreparedAgain) {
    OpenStarter();
    InsertAndFaceCube();
    const int32_t id = WorldState.SubjectId;
    ClickView({2, 2});
    ASSERT_EQ(WorldState.SubjectId, 0);
    ClickView(Centre(), Qt::RightButton);
    EXPECT_EQ(WorldState.SubjectId, 0);
    ClickView(Centre());
    EXPECT_EQ(WorldState.SubjectId, 0);
    // Showing the tab again prepares the scene, which ends the mark.
    ShowEditTab();
    SelectInList(Last().ChildValue("name"));
    ClickView({2, 2});
    ClickView(Centre());
    EXPECT_EQ(WorldState.SubjectId, id);
}

TEST_F(SceneEditTest, ALoadedTextureShowsOnTheObjectAndInThePreview) {
    OpenStarter();
    InsertAndFaceCube();
    const auto colours = [&] {
        const QImage picture = Picture();
        std::set<QRgb> seen;
        const QPoint c = Centre();
        for (int y = c.y() - 20; y < c.y() + 20; ++y)
            for (int x = c.x() - 20; x < c.x() + 20; ++x) seen.insert(picture.pixel(x, y));
        return seen.size();
    };
    const size_t plain = colours();
    Form->PickTexture = [] { return QString("tiles.tga"); };
    Press(Form->TabSheet2, Form->SEBLoadTexture);
    EXPECT_EQ(Last().ChildValue("texture/bitmap"), "tiles.tga");
    EXPECT_GT(colours(), plain + 10);
    EXPECT_FALSE(Form->SEBTextureimage->pixmap().isNull());
    EXPECT_TRUE(Form->SEBTextureApply->isEnabled());
}

TEST_F(SceneEditTest, EveryTabIsStoredWhenTheTabsAreLeft) {
    OpenStarter();
    InsertAndFaceCube();
    const std::string name = Last().ChildValue("name");
    const std::string id = Last().ChildValue("id");

    Place({"1.5", "abc", "-2"});
    Type(Form->SEBxrot, "90");
    Type(Form->SEByrot, "0");
    Type(Form->SEBzrot, "0");
    Type(Form->SEBxscale, "2");
    Type(Form->SEByscale, "3");
    Type(Form->SEBzscale, "4");
    Press(Form->TabSheet1, Form->SEBApply);

    Form->PickTexture = [] { return QString("tiles.tga"); };
    Press(Form->TabSheet2, Form->SEBLoadTexture);
    Type(Form->SEBscaleTextureX, "3");
    Type(Form->SEBscaleTextureY, "");
    Form->SEBRepeatTexture->setChecked(false);
    Press(Form->TabSheet2, Form->SEBTextureApply);

    Form->SEBCollideable->setChecked(false);
    Form->SEBWalkable->setChecked(true);
    Type(Form->SEBName, "Statue");
    Press(Form->TabSheet3, Form->SEBApplyName);

    SetColours({QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9), QColor(10, 11, 12)});
    Form->DiffuseAlpha->setValue(120);
    Form->Power->setValue(30);
    Press(Form->Color, Form->ApplyColor);

    Type(Form->SEBafrom, "2");
    Type(Form->SEBaTo, "8");
    Form->SEBaPlaying->setChecked(true);
    Press(Form->Animation, Form->SEBAnimationApply);

    Form->PickSound = [] { return QString("wind.wav"); };
    Press(Form->SoundFX, Form->SoundFXSelect);
    EXPECT_EQ(Form->SoundFXName->text().toStdString(), "wind.wav");
    Form->SoundFXPlaying->setChecked(true);
    Press(Form->SoundFX, Form->SoundFXApply);

    LeaveTabs();
    Reopen(Package);
    const auto stored = StoredWorld();
    const TXMLNode* object = Named(stored.get(), "Statue");
    ASSERT_NE(object, nullptr);
    const std::pair<const char*, const char*> values[] = {
        {"id", id.c_str()},
        {"position/x", "1.5"},
        {"position/y", "0.0"},
        {"position/z", "-2"},
        {"rotate/x", "90"},
        {"rotate/y", "0"},
        {"scale/x", "2"},
        {"scale/z", "4"},
        {"scale/a", "0.0"},
        {"texture/bitmap", "tiles.tga"},
        {"texture/scale/x", "3"},
        {"texture/scale/y", "1"},
        {"texture/repeat", "false"},
        {"collideable", "0"},
        {"walkable", "1"},
        {"color/ambient/red", "1"},
        {"color/diffuse/blue", "6"},
        {"color/diffuse/alpha", "120"},
        {"color/specular/green", "8"},
        {"color/emission/alpha", "255"},
        {"color/shininess", "30"},
        {"animation/playing", "true"},
        {"animation/from", "2"},
        {"animation/to", "8"},
        {"sound/playing", "true"},
        {"sound/name", "wind.wav"},
    };
    for (const auto& [path, value] : values) EXPECT_EQ(object->ChildValue(path), value) << path;
    EXPECT_EQ(name.substr(0, 6), "cubenr");
}

TEST_F(SceneEditTest, RemovingTwiceRemovesOnceAndAStaleListEntrySelectsNothing) {
    OpenStarter();
    InsertAndFaceCube();
    const std::string name = Last().ChildValue("name");
    const int count = World().ChildCount();
    Press(Form->TabSheet3, Form->SEBDeleteItem);
    EXPECT_EQ(World().ChildCount(), count - 1);
    EXPECT_EQ(WorldState.SubjectId, 0);
    EXPECT_EQ(EditorState.SelectedObjectIndex, 0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Floor", "cubenr3"}));
    Press(Form->TabSheet3, Form->SEBDeleteItem);
    EXPECT_EQ(World().ChildCount(), count - 1);
    // Without a selection the Properties command leaves the panel as it is.
    const int height = Form->Panel5Height();
    Form->SEMProperties->trigger();
    EXPECT_EQ(Form->Panel5Height(), height);

    // A renamed object keeps its old list entry, which selects nothing.
    SelectInList("cubenr3");
    Type(Form->SEBName, "block");
    Press(Form->TabSheet3, Form->SEBApplyName);
    WorldState.SubjectId = 0;
    WorldState.SubjectName.clear();
    SelectInList("cubenr3");
    EXPECT_EQ(WorldState.SubjectId, 0);
}

TEST_F(SceneEditTest, AnObjectBecomesAnItemDocumentInTheTree) {
    Package = CopyOf("starter.vrw");
    {
        TDataFile file(Package);
        for (const char* entry : {"1.xml", "2.xml", "10.xml"}) {
            TMemoryStream text("<item><id>1</id><world_id>0</world_id><world>1</world><name>old"
                               "</name><description>d</description><events><look>0</look><use>0"
                               "</use><get>0</get><talk>0</talk><inventory>0</inventory><collide>"
                               "0</collide></events></item>");
            file.WriteEntry("items", entry, text);
        }
    }
    Open(Package);
    ShowEditTab();
    SelectInList("cubenr3");
    EXPECT_EQ(Form->SEBWorldToItem->text().toStdString(), "Add cubenr3 to items...");
    Press(Form->TabSheet3, Form->SEBWorldToItem);
    EXPECT_EQ(ValueIn(Package, "items", "11.xml", "item/world_id"), "3");
    EXPECT_EQ(ValueIn(Package, "items", "11.xml", "item/world"), "1");
    EXPECT_EQ(ValueIn(Package, "items", "11.xml", "item/name"), "cubenr3");
    EXPECT_EQ(ChildTexts(NodeItems).size(), 4u);
    EXPECT_TRUE(Form->GLPanel3->isVisible());
}

TEST_F(SceneEditTest, EveryChangeUndoesAndRedoes) {
    OpenStarter();
    InsertAndFaceCube();
    Form->PickTexture = [] { return QString("tiles.tga"); };
    Form->PickSound = [] { return QString("none.wav"); };
    const struct {
        const char* Name;
        std::function<void()> Change;
    } cases[] = {
        {"insert", [&] { Insert(Form->Pyramid1); }},
        {"placement",
         [&] {
             Place({"4", "5", "6"});
         }},
        {"texture", [&] { Press(Form->TabSheet2, Form->SEBLoadTexture); }},
        {"texture settings",
         [&] {
             Type(Form->SEBscaleTextureX, "2");
             Press(Form->TabSheet2, Form->SEBTextureApply);
         }},
        {"item",
         [&] {
             Type(Form->SEBName, "thing");
             Press(Form->TabSheet3, Form->SEBApplyName);
         }},
        {"colour", [&] { MakeRed(); }},
        {"animation",
         [&] {
             Form->SEBaPlaying->setChecked(true);
             Press(Form->Animation, Form->SEBAnimationApply);
         }},
        {"sound",
         [&] {
             Form->SoundFXPlaying->setChecked(true);
             Press(Form->SoundFX, Form->SoundFXApply);
         }},
        {"remove", [&] { Press(Form->TabSheet3, Form->SEBDeleteItem); }},
    };
    for (const auto& c : cases) {
        if (!WorldState.SubjectId) SelectInList(Listed().back());
        const std::string before = Serialised(World());
        const std::vector<std::string> listed = Listed();
        c.Change();
        const std::string after = Serialised(World());
        ASSERT_NE(before, after) << c.Name;
        Shortcut(Qt::ControlModifier);
        EXPECT_TRUE(Serialised(World()) == before) << c.Name;
        EXPECT_EQ(Listed(), listed) << c.Name;
        Shortcut(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(Serialised(World()) == after) << c.Name;
    }
    // The removed cube comes back with its id, name and subtree, and reaches the package.
    const std::string removed = Serialised(World());
    Form->Undo1->trigger();
    Settle();
    const TXMLNode& cube = *World().ChildAt(3);
    EXPECT_EQ(cube.ChildValue("name"), "thing");
    EXPECT_EQ(cube.ChildValue("color/emission/red"), "255");
    EXPECT_NE(Serialised(World()), removed);
    LeaveTabs();
    EXPECT_NE(Named(StoredWorld().get(), "thing"), nullptr);
}

TEST_F(SceneEditTest, AMeshComesFromThePickerAndIsPreparedWhereTheAuthorStands) {
    Package = CopyOf("demo.vrw");
    Open(Package);
    ShowEditTab();
    Form->ToolButton7->click();
    const TCameraPosition stand = Camera().Position;
    const int count = World().ChildCount();
    for (const char* refused : {"", "crate.bmp"}) {
        Form->PickMesh = [refused] { return QString(refused); };
        Insert(Form->SEMIN3DS);
        EXPECT_EQ(World().ChildCount(), count) << refused;
        EXPECT_FALSE(Form->GLPanel3->isHidden()) << refused;
    }
    Form->PickMesh = [] { return QString("crate.3ds"); };
    Insert(Form->SEMIN3DS);
    ASSERT_EQ(World().ChildCount(), count + 1);
    const std::string id = Last().ChildValue("id");
    EXPECT_EQ(Last().ChildValue("name"), "crate.3dsnr" + id);
    EXPECT_EQ(Last().ChildValue("meshname"), "crate.3ds");
    EXPECT_EQ(Last().ChildValue("type"), "Mesh3ds");
    EXPECT_EQ(Listed().back(), "crate.3dsnr" + id);
    EXPECT_NE(Named(StoredWorld().get(), "crate.3dsnr" + id), nullptr);
    EXPECT_NE(Log().find("selected 3d mesh for insert"), std::string::npos);
    EXPECT_FALSE(Form->GLPanel3->isHidden());
    EXPECT_EQ(Camera().Position, stand);
}

// The package the editor wrote, played as the player plays it (the engine's game operations
// on a headless context): the cube is drawn where it was moved to.
TEST_F(SceneEditTest, ACubeBuiltInTheEditorIsWhereThePlayerDrawsIt) {
    OpenStarter();
    InsertAndFaceCube();
    MakeRed();
    Place({"1.5", "2", "0"});
    LeaveTabs();
    Form.reset();
    ResetWorldState();

    TGLContext gl;
    if (!gl.Ready()) GTEST_SKIP() << gl.Error();
    WorldState.PackageFileName = Package;
    LoadGame();
    LoadScene(WorldState.StartSceneId);
    StartGame();
    DrawFrame();
    WorldState.Camera->Apply();
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto pixelAt = [&](double x, double y, double z) {
        GLdouble wx = 0, wy = 0, wz = 0;
        gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz);
        const TRGBA c =
            gl.Pixel(static_cast<int>(std::lround(wx)), static_cast<int>(std::lround(wy)));
        return qRgb(c.R, c.G, c.B);
    };
    EXPECT_TRUE(Red(pixelAt(1.5, 2, 0)));
    EXPECT_FALSE(Red(pixelAt(-1.5, 2, 0)));
    FreeGame();
}

} // namespace
} // namespace edtest
