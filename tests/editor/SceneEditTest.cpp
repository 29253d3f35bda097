// The scene's Edit tab on a real GL view: showing a scene, walking, inserting and picking
// objects, the property tabs and their save point, removal, undo, the view's pixels, and a
// scene built here as the player draws it.
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/SceneObjects.h"
#include "tests/editor/SceneEditSession.h"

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

// Uses the session's helpers and state as they are and adds none of its own.
class SceneEditTest : public TSceneEditSession {};

TEST_F(SceneEditTest, ShowingTheTabPreparesTheSceneAtItsStartAndListsItsObjects) {
    OpenStarter();
    EXPECT_TRUE(Form->GLPanel3->isVisible());
    EXPECT_TRUE(Form->GLPanel3->isEnabled());
    // The first frame applies the fall step the scene load leaves.
    EXPECT_FLOAT_EQ(Camera().Position.Y, 3.2f);
    EXPECT_FLOAT_EQ(Camera().Position.Z, 6.0f);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Floor", "cubenr3"}));
    // A height of 1 is the collapsed property panel with no object selected; the later tests
    // expect 150 once an object is selected.
    EXPECT_EQ(Form->Panel5Height(), 1);
    EXPECT_EQ(Form->Panel5Toggle(), 1);
    EXPECT_NE(Log().find("Load Scene:1"), std::string::npos);

    // Leaving the tab both hides and disables the view. The Redraw below only has to return
    // without drawing or failing.
    LeaveTabs();
    EXPECT_FALSE(Form->GLPanel3->isVisible());
    EXPECT_FALSE(Form->GLPanel3->isEnabled());
    Form->GLPanel3->Redraw(); // a hidden, disabled view ignores it
}

// Two scenes with their own worlds. The first world holds a light object, the second holds none,
// and in each expected list the world's first object is missing.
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
    // The light object's x of 1 becomes the light position.
    EXPECT_EQ(WorldState.LightPosition[0], 1.0f);
    EXPECT_EQ(Listed(), std::vector<std::string>{"box"});
    ShowEditTab(1);
    EXPECT_EQ(Listed(), std::vector<std::string>{"crate"});
    EXPECT_FLOAT_EQ(Camera().Position.X, 7.0f);
    // The player's y of 1, lowered by the first frame's fall step, gives 0.9.
    EXPECT_FLOAT_EQ(Camera().Position.Y, 0.9f);
    // With no light object in the world, the light falls back to (100, 100, 100, 0).
    EXPECT_EQ(WorldState.LightPosition, (std::array<float, 4>{100.0f, 100.0f, 100.0f, 0.0f}));
}

// Each input moves one step: 0.2 along z or y, or 0.8 of yaw. A key press and its release each
// draw a frame, giving 2, while a tool button steps and draws once.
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
        // All three step values are back at zero after the input, so nothing keeps moving on the
        // next frame.
        EXPECT_EQ(WorldState.WalkStep, 0.0f) << c.Name;
        EXPECT_EQ(WorldState.TurnStep, 0.0f) << c.Name;
        EXPECT_EQ(WorldState.FallStep, 0.0f) << c.Name;
        // A key in the view draws on its press and on its release; a step draws once.
        EXPECT_EQ(Form->GLPanel3->Presented() - frames, c.Frames) << c.Name;
    }
}

// The five inserts follow the starter's ids, so each name is the type's prefix, "nr" and the new
// id, from 4 to 8. Cylinder and Trigger keep their capitals.
TEST_F(SceneEditTest, EveryPrimitiveIsInsertedListedSelectedAndStored) {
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
        // Side by side, each one in front of the camera at its own place.
        Camera().Position.X = x += 3.0f;
        Insert(c.Command);
        EXPECT_EQ(Last().ChildValue("type"), c.Type);
        EXPECT_EQ(Last().ChildValue("name"), c.Name);
        std::vector<std::string> elements;
        for (const auto& child : Last().Children()) elements.push_back(child->Name);
        // The element order is fixed; selecting the new object adds scale, collideable, walkable,
        // animation and sound after id, name, type and position.
        EXPECT_EQ(elements,
                  (std::vector<std::string>{"id", "name", "type", "position", "scale",
                                            "collideable", "walkable", "animation", "sound"}))
            << "selecting it completes it";
        for (const char* axis : {"x", "y", "z"})
            EXPECT_EQ(Last().ChildValue(std::string("scale/") + axis), "1") << c.Name;
        // The fourth scale value is written as "0.0", unlike the "1" of the three axes.
        EXPECT_EQ(Last().ChildValue("scale/a"), "0.0");
        EXPECT_EQ(Listed().back(), c.Name);
        // Selected at once, in the list too, with its tabs loaded.
        EXPECT_EQ(WorldState.SubjectName, c.Name);
        EXPECT_EQ(Form->lbitemnames->currentRow(), Form->lbitemnames->count() - 1);
        EXPECT_EQ(Form->Panel5Height(), 150);
        EXPECT_EQ(Form->SEBExpos->text().toStdString(), Last().ChildValue("position/x"));
        EXPECT_EQ(Form->SEBxscale->text().toStdString(), "1");
        // Insertion is a save point.
        const auto stored = StoredWorld();
        const TXMLNode* object = Named(stored.get(), c.Name);
        ASSERT_NE(object, nullptr) << c.Name;
        EXPECT_EQ(object->ChildValue("type"), c.Type);
    }
    // The draw order holds one entry for each world child, inserted objects included.
    EXPECT_EQ(WorldState.DrawOrder.size(), static_cast<size_t>(World().ChildCount()));

    // Each one, chosen in the list, is in the middle of the view: a click there picks it.
    for (const auto& c : cases) {
        SelectInList(c.Name);
        const int32_t id = WorldState.SubjectId;
        // A click on the clear colour drops the selection both in the world state and in the list.
        ClickView(Nowhere());
        ASSERT_EQ(WorldState.SubjectId, 0) << c.Name;
        EXPECT_EQ(Form->lbitemnames->currentRow(), -1) << "the list shows no selection";
        // SelectInList framed the object in the middle of the view, so a click at the centre must
        // pick it again by id.
        ClickView(Centre());
        EXPECT_EQ(WorldState.SubjectId, id) << c.Name;
        EXPECT_EQ(WorldState.SubjectName, c.Name);
        EXPECT_EQ(Form->lbitemnames->currentItem()->text().toStdString(), c.Name);
    }

    SelectInList("Cylindernr7");
    EXPECT_EQ(WorldState.SubjectId, 7);
    // The index counts the world's children from zero, while the subject id is the object's own id
    // element.
    EXPECT_EQ(EditorState.SelectedObjectIndex, 6);
    EXPECT_EQ(Form->Panel5Height(), 150);
    EXPECT_EQ(Form->ObjectNameLabel->text().toStdString(), "Cylindernr7");
}

TEST_F(SceneEditTest, AClickInTheViewPicksTheObjectThereAndMovingItMovesItOnScreen) {
    OpenStarter();
    InsertAndFaceCube();
    const int32_t id = WorldState.SubjectId;
    // Emission red with black ambient, diffuse and specular makes the cube red under any light, so
    // Red() can find it.
    MakeRed();
    // Clicking empty space drops the panel; clicking the cube selects it again.
    ClickView(Nowhere());
    EXPECT_EQ(WorldState.SubjectId, 0);
    EXPECT_EQ(Form->Panel5Height(), 1);
    ClickView(Centre());
    EXPECT_EQ(WorldState.SubjectId, id);
    EXPECT_EQ(Form->Panel5Height(), 150);
    EXPECT_FALSE(Form->SEBApply->isHidden());

    const QImage before = Picture();
    ASSERT_TRUE(Red(before.pixel(Centre()))) << "the cube faces the camera";
    // Only x changes, by one unit; y and z are entered as stored so that the shift is purely
    // sideways.
    Place({std::to_string(std::stod(Last().ChildValue("position/x")) + 1),
           Last().ChildValue("position/y"), Last().ChildValue("position/z")});
    const QImage after = Picture();
    // A shift of one unit to the right moves the mean column of red pixels by more than 30 pixels.
    EXPECT_GT(RedColumn(after), RedColumn(before) + 30);
}

// The right button looks around: it selects nothing, and the clicks after it select as
// before.
TEST_F(SceneEditTest, ARightClickLeavesLaterClicksPicking) {
    OpenStarter();
    InsertAndFaceCube();
    const int32_t id = WorldState.SubjectId;
    ClickView(Nowhere());
    ASSERT_EQ(WorldState.SubjectId, 0);
    // The right button neither selects nor opens the in-view main menu, and the left click after
    // it still picks the cube.
    ClickView(Centre(), Qt::RightButton);
    EXPECT_EQ(WorldState.SubjectId, 0);
    EXPECT_FALSE(WorldState.Gui.MainMenu.Shown);
    ClickView(Centre());
    EXPECT_EQ(WorldState.SubjectId, id);
}

TEST_F(SceneEditTest, ALoadedTextureShowsOnTheObjectAndInThePreview) {
    OpenStarter();
    InsertAndFaceCube();
    // Counts the distinct colours in a 40 by 40 square around the centre; a plain coloured cube
    // shows few, a textured one many.
    const auto colours = [&] {
        const QImage picture = Picture();
        std::set<QRgb> seen;
        const QPoint c = Centre();
        for (int y = c.y() - 20; y < c.y() + 20; ++y)
            for (int x = c.x() - 20; x < c.x() + 20; ++x) seen.insert(picture.pixel(x, y));
        return seen.size();
    };
    const size_t plain = colours();
    // Replaces the file dialog, so the Load button takes this name directly.
    Form->PickTexture = [] { return QString("tiles.tga"); };
    Press(Form->TabSheet2, Form->SEBLoadTexture);
    EXPECT_EQ(Last().ChildValue("texture/bitmap"), "tiles.tga");
    // More than 10 new colours in the square show the texture actually drawn on the cube, not only
    // stored.
    EXPECT_GT(colours(), plain + 10);
    EXPECT_FALSE(Form->SEBTextureimage->pixmap().isNull());
    EXPECT_TRUE(Form->SEBTextureApply->isEnabled());
}

// Every property tab is applied, then the tabs are left, which is the save point, and the package
// is reopened. The stored element is then compared value by value.
TEST_F(SceneEditTest, EveryTabIsStoredWhenTheTabsAreLeft) {
    OpenStarter();
    InsertAndFaceCube();
    const std::string name = Last().ChildValue("name");
    const std::string id = Last().ChildValue("id");

    // "abc" is not a number; the table below expects position/y to be stored as "0.0".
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
    // An empty texture y scale is stored as "1".
    Type(Form->SEBscaleTextureY, "");
    Form->SEBRepeatTexture->setChecked(false);
    Press(Form->TabSheet2, Form->SEBTextureApply);

    Form->SEBCollideable->setChecked(false);
    Form->SEBWalkable->setChecked(true);
    Type(Form->SEBName, "Statue");
    Press(Form->TabSheet3, Form->SEBApplyName);

    SetColours({QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9), QColor(10, 11, 12)});
    // The slider value becomes the diffuse alpha. The emission colour was given without alpha, so
    // it is stored as 255.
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
    // Flags are stored in two forms: collideable and walkable as 0 or 1, repeat, animation and
    // sound playing as true or false.
    for (const auto& [path, value] : values) EXPECT_EQ(object->ChildValue(path), value) << path;
    // The object was a freshly inserted cube before the rename to Statue.
    EXPECT_EQ(name.substr(0, 6), "cubenr");
}

TEST_F(SceneEditTest, RemovingTwiceRemovesOnceAndTheListFollowsARename) {
    OpenStarter();
    InsertAndFaceCube();
    const std::string name = Last().ChildValue("name");
    const int count = World().ChildCount();
    // The delete clears the selection and sets the index to 0. The second press therefore has no
    // subject and removes nothing.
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

    // The list follows a rename and its undo, and always shows the selection.
    SelectInList("cubenr3");
    Type(Form->SEBName, "block");
    Press(Form->TabSheet3, Form->SEBApplyName);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Floor", "block"}));
    EXPECT_EQ(Form->lbitemnames->currentItem()->text().toStdString(), "block");
    EXPECT_EQ(Form->SEBWorldToItem->text().toStdString(), "Add block to items...");
    // Ctrl+Z undoes the rename, and Ctrl+Shift+Z redoes it. The list is rebuilt each time and
    // keeps the renamed object current.
    Shortcut(Qt::ControlModifier);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Floor", "cubenr3"}));
    EXPECT_EQ(Form->lbitemnames->currentItem()->text().toStdString(), "cubenr3");
    Shortcut(Qt::ControlModifier | Qt::ShiftModifier);
    SelectInList("block");
    // The renamed object keeps the starter cube's id of 3.
    EXPECT_EQ(WorldState.SubjectId, 3);
}

// Three item entries exist with 10 the largest stem, so the new item document must be 11.xml. It
// takes the object's id as world_id, the scene's world as world, and the object's name.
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
    // The three written items plus the new one give four entries in the tree.
    EXPECT_EQ(ChildTexts(NodeItems).size(), 4u);
    EXPECT_TRUE(Form->GLPanel3->isVisible());
    // An object has one item document: the button says so instead of making another one.
    EXPECT_FALSE(Form->SEBWorldToItem->isEnabled());
    EXPECT_NE(Form->SEBWorldToItem->toolTip().toStdString().find("items/11.xml"),
              std::string::npos);
    // Calls the handler directly, bypassing the disabled button; it still writes no second
    // document for the same object.
    Form->SEBWorldToItemClick();
    EXPECT_FALSE(HasEntry(Package, "items", "12.xml"));
    // So it stays when the object is chosen again, after the scene is shown anew.
    ShowEditTab();
    SelectInList("cubenr3");
    Form->ObjectProperties->setCurrentWidget(Form->TabSheet3);
    EXPECT_FALSE(Form->SEBWorldToItem->isEnabled());
    // Floor has no item document yet, so the button is enabled again for it.
    SelectInList("Floor");
    EXPECT_TRUE(Form->SEBWorldToItem->isEnabled());
}

// Each change must alter the world. Undo must restore both the text and the list, and redo must
// give back the changed text. Serialised strips the texture ids, because undo reloads textures and
// renumbers them.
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
        // The removal case needs a subject; if an earlier case left none selected, the last listed
        // object is chosen.
        if (!WorldState.SubjectId) SelectInList(Listed().back());
        const std::string before = Serialised(World());
        const std::vector<std::string> listed = Listed();
        c.Change();
        const std::string after = Serialised(World());
        // Asserted and not merely expected: if the world did not change, the undo checks that
        // follow would prove nothing.
        ASSERT_NE(before, after) << c.Name;
        Shortcut(Qt::ControlModifier);
        EXPECT_TRUE(Serialised(World()) == before) << c.Name;
        EXPECT_EQ(Listed(), listed) << c.Name;
        Shortcut(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(Serialised(World()) == after) << c.Name;
    }
    // The removed object (the pyramid: an inserted object is selected at once) comes back at
    // its place with its id, name and subtree, and reaches the package.
    const std::string removed = Serialised(World());
    Form->Undo1->trigger();
    Settle();
    // The pyramid was inserted right after the cube, so after undoing the removal it sits at world
    // index 4 again, with its id of 5.
    const TXMLNode& pyramid = *World().ChildAt(4);
    EXPECT_EQ(pyramid.ChildValue("name"), "thing");
    EXPECT_EQ(pyramid.ChildValue("id"), "5");
    // The colour set before the removal comes back with the object, so undo restores its whole
    // subtree.
    EXPECT_EQ(pyramid.ChildValue("color/emission/red"), "255");
    EXPECT_NE(Serialised(World()), removed);
    LeaveTabs();
    // Leaving the tabs saves the restored object into the package.
    EXPECT_NE(Named(StoredWorld().get(), "thing"), nullptr);
}

TEST_F(SceneEditTest, AMeshComesFromThePickerAndIsPreparedWhereTheAuthorStands) {
    Package = CopyOf("demo.vrw");
    Open(Package);
    ShowEditTab();
    // One step back, so that the position checked below is not simply the scene's start.
    Form->ToolButton7->click();
    const TCameraPosition stand = Camera().Position;
    const int count = World().ChildCount();
    // An empty pick and a file that is not a .3ds mesh are both refused. No object is added and
    // the view stays shown.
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
    // Mesh names join the file name, "nr" and the new id.
    EXPECT_EQ(Last().ChildValue("name"), "crate.3dsnr" + id);
    EXPECT_EQ(Last().ChildValue("meshname"), "crate.3ds");
    EXPECT_EQ(Last().ChildValue("type"), "Mesh3ds");
    EXPECT_EQ(Listed().back(), "crate.3dsnr" + id);
    EXPECT_NE(Named(StoredWorld().get(), "crate.3dsnr" + id), nullptr);
    EXPECT_NE(Log().find("selected 3d mesh for insert"), std::string::npos);
    EXPECT_FALSE(Form->GLPanel3->isHidden());
    // Inserting a mesh must leave the camera exactly where it stood.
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
    // Drops the editor and resets the world state, so the player's path below loads everything
    // from the written package alone.
    Form.reset();
    ResetWorldState();

    TGLContext gl;
    if (!gl.Ready()) GTEST_SKIP() << gl.Error();
    WorldState.PackageFileName = Package;
    LoadGame();
    LoadScene(WorldState.StartSceneId);
    StartGame();
    DrawFrame();
    // The player's camera transform is applied, so the matrices read next are the ones the frame
    // was drawn with.
    WorldState.Camera->Apply();
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Projects a world point to window coordinates with those matrices, reads the pixel there and
    // returns it as a QRgb for Red().
    const auto pixelAt = [&](double x, double y, double z) {
        GLdouble wx = 0, wy = 0, wz = 0;
        gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz);
        const TRGBA c =
            gl.Pixel(static_cast<int>(std::lround(wx)), static_cast<int>(std::lround(wy)));
        return qRgb(c.R, c.G, c.B);
    };
    EXPECT_TRUE(Red(pixelAt(1.5, 2, 0)));
    // The mirrored point at x -1.5 is not red, so the cube really moved rather than being drawn at
    // both places.
    EXPECT_FALSE(Red(pixelAt(-1.5, 2, 0)));
    FreeGame();
}

TEST_F(SceneEditTest, ObjectEditsAreWrittenAtOnceAndUndoFromAnyPage) {
    OpenStarter();
    // Reads the package anew each time, after the pending writes are drained, and counts its world
    // objects.
    auto storedCount = [this] { return StoredWorld()->FindChild("world")->ChildCount(); };
    const int before = storedCount();
    Insert(Form->SEMINCube);
    // In the package without leaving the tab.
    EXPECT_EQ(storedCount(), before + 1);
    // The same stack as the pages' changes: undo works from the game page too.
    Click(NodeGame);
    // Undo is triggered while the game page is shown. It must remove the cube both from memory and
    // from the package.
    Form->Undo1->trigger();
    Settle();
    EXPECT_EQ(storedCount(), before);
    EXPECT_EQ(World().ChildCount(), before);
    Form->Redo1->trigger();
    Settle();
    EXPECT_EQ(storedCount(), before + 1);
}

// The world is written behind the edits: undo and redo made before the writer got to the
// edits they take back still leave the package holding the version of the last step.
TEST_F(SceneEditTest, UndoAndRedoAheadOfTheWriterLeaveTheVersionOfTheLastStep) {
    OpenStarter();
    // Each stored version is the world as written in the package after the pending writes are
    // drained.
    auto stored = [this] { return Serialised(*StoredWorld()->FindChild("world")); };
    const std::string start = stored();
    Insert(Form->SEMINCube);
    const std::string inserted = stored();
    Place({"4", "1", "-2"});
    const std::string placed = stored();
    ASSERT_NE(inserted, placed);
    const struct {
        std::vector<QAction*> Steps;
        const std::string& Version;
    } cases[] = {{{Form->Undo1, Form->Undo1, Form->Redo1}, inserted},
                 {{Form->Redo1}, placed},
                 {{Form->Undo1, Form->Undo1}, start}};
    // The cases run in sequence on one stack. Undo, undo, redo goes back to the inserted cube.
    // Redo then restores the placement, and two undos return to the starter.
    for (const auto& c : cases) {
        for (QAction* step : c.Steps) {
            step->trigger();
            Settle();
        }
        EXPECT_EQ(stored(), c.Version);
    }
}

// The world shown again is kept in memory while the package holds exactly its text, and read
// again once another program changed it; a command draws the scene once.
TEST_F(SceneEditTest, TheWorldShownAgainIsReadAgainOnlyWhenThePackageChanged) {
    OpenStarter();
    const int frames = Form->GLPanel3->Presented();
    Insert(Form->SEMINCube);
    // One insert command presents exactly one frame.
    EXPECT_EQ(Form->GLPanel3->Presented() - frames, 1);
    DrainPackageWrites();
    const TXMLNode* shown = WorldState.World;
    LeaveTabs();
    ShowEditTab();
    // The package still holds the text the editor wrote, so showing the tab again keeps the same
    // world node instead of reading it anew.
    EXPECT_EQ(WorldState.World, shown);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Floor", "cubenr3", "cubenr4"}));

    LeaveTabs();
    {
        std::unique_ptr<TXMLNode> stored = StoredWorld();
        TXMLNode& world = *stored->FindChild("world");
        // Another writer renames cubenr4 directly in the package, so the stored text no longer
        // matches the world in memory.
        world.ChildAt(FindObjectByName(world, "cubenr4"))->SetChildValue("name", "outside");
        TMemoryStream text;
        stored->SaveToStream(text);
        TDataFile file(Package);
        file.WriteEntry("worlds", "world1.xml", text);
    }
    ShowEditTab();
    // The changed package is read again on showing, so the outside rename appears in the list.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Floor", "cubenr3", "outside"}));
    // Written back as read, with the next change.
    Insert(Form->SEMINCube);
    // The next insert writes the world as read, so the outside name survives in the package.
    EXPECT_NE(Named(StoredWorld().get(), "outside"), nullptr);
}

} // namespace
} // namespace edtest
