// The scene view as a newcomer uses it, on a real GL view: a new object shows in front of the
// camera, the list and the F key frame an object, a click picks the nearest object, the mouse
// and keys move the camera, objects move with the mouse on the grid, duplicate, copy and paste
// (also into another scene), and the property panel shows its fields whole.
#include "editor/ScenePlacement.h"
#include "tests/editor/SceneEditSession.h"

#include <QSplitter>
#include <QTimer>

namespace edtest {
namespace {

// Fixture on the starter's edit session whose helpers set the camera, turn scene points into view
// pixels and read the drawn picture by its red pixels, so each test can make one object red and
// find it on screen.
class SceneViewTest : public TSceneEditSession {
protected:
    TGLPanel& View() { return *Form->GLPanel3; }
    // Projects through the current camera, so a pixel taken before a Look call points elsewhere
    // afterwards.
    QPoint PixelOf(const TVec3& at) { return ViewPixel(View(), Camera(), at); }
    // Sets eye and angles directly, with yaw 0 unless given, and redraws so that the next Picture
    // already shows the new view.
    void Look(TVec3 eye, float pitch, float yaw = 0) {
        Camera().Position = {static_cast<float>(eye[0]), static_cast<float>(eye[1]),
                             static_cast<float>(eye[2]), 0};
        Camera().Rotation = {pitch, yaw, 0, 0};
        View().Redraw();
    }
    // Adds Red's result for every pixel, so it counts the pixels that Red accepts; 0 means nothing
    // red is drawn.
    static int RedCount(const QImage& picture) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += Red(picture.pixel(x, y));
        return n;
    }
    // The middle of the red pixels.
    static QPointF RedMiddle(const QImage& picture) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (Red(picture.pixel(x, y))) sx += x, sy += y, ++n;
        // With no red pixel it returns (-1, -1), a point outside the image, so distance checks
        // fail instead of dividing by zero.
        return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
    }
    TXMLNode& ObjectNamed(const std::string& name) {
        // An index of 0 or below is reported as a failure, and child 0 is returned so the test can
        // go on without a bad index.
        const int index = FindObjectByName(World(), name);
        EXPECT_GT(index, 0) << name;
        return *World().ChildAt(index > 0 ? index : 0);
    }
    // A red cube of the starter at a place of our choosing, selected.
    void RedCubeAt(const std::array<std::string, 3>& at) {
        // Insert first, then colour, then place, so MakeRed and Place both act on the new cube,
        // which stays selected.
        InsertAndFaceCube();
        MakeRed();
        Place(at);
    }
    TVec3 PositionOf(const TXMLNode& object) { return ObjectPosition(object); }
    // Compares each axis on its own and names the axis in any failure message.
    static void ExpectNear(const TVec3& a, const TVec3& b, double tolerance) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "axis " << i;
    }
};

TEST_F(SceneViewTest, ANewObjectShowsInFrontOfTheCameraOnTheFloor) {
    OpenStarter();
    const struct {
        const char* Name;
        TVec3 Eye;
        float Pitch, Yaw;
    } cases[] = {
        {"as the tab opens, beside the starter's block", {3, 3.2, 6}, 0, 0},
        {"looking down", {-3, 4, 4}, -30, 0},
        {"turned and looking down", {5, 3, -5}, -20, 135},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Look(c.Eye, c.Pitch, c.Yaw);
        // Kept to show that inserting places the object for the camera rather than moving the
        // camera to it.
        const TCameraPosition before = Camera().Position;
        Insert(Form->SEMINCube);
        EXPECT_EQ(Camera().Position, before) << "the camera stays";
        MakeRed();
        const TVec3 at = PositionOf(Last());
        EXPECT_NEAR(at[1], 0.5, 1e-6) << "standing on the floor";
        // Depth along the view direction must exceed 2 units, so the object is ahead of the eye
        // and not at it.
        EXPECT_GT(Dot(at - EyeOf(Camera()), ViewForward(Camera())), 2) << "in front";
        // Seen where it stands, whole.
        const QImage picture = Picture();
        // The projected centre must lie within 15 pixels of the middle of more than 200 red pixels
        // and be red itself: the object is drawn where the camera math says, not just somewhere.
        const QPoint middle = PixelOf(at);
        EXPECT_GT(RedCount(picture), 200);
        EXPECT_LT(QLineF(RedMiddle(picture), middle).length(), 15);
        EXPECT_TRUE(Red(picture.pixel(middle)));
        // Undone, the view is as before.
        Shortcut(Qt::ControlModifier);
        Shortcut(Qt::ControlModifier);
        EXPECT_EQ(RedCount(Picture()), 0);
    }
}

TEST_F(SceneViewTest, TheListAndTheFKeyFrameAnObjectFromOutside) {
    OpenStarter();
    SelectInList("cubenr3");
    MakeRed();
    // Selecting the floor first moves the selection away, so the first case really selects the
    // cube again.
    SelectInList("Floor");
    const struct {
        const char* Name;
        std::function<void()> Frame;
    } cases[] = {
        {"chosen in the list", [&] { SelectInList("cubenr3"); }},
        {"F after turning away",
         [&] {
             Look({7, 1, -9}, 40, 200);
             // F frames the current subject, so the cube must still be selected after turning
             // away.
             ASSERT_EQ(WorldState.SubjectName, "cubenr3");
             KeyInWindow(Qt::Key_F);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Frame();
        const QImage picture = Picture();
        // Red at the centre, more than 2000 red pixels, and a corner pixel not red: the cube fills
        // much of the view but not all of it.
        EXPECT_TRUE(Red(picture.pixel(Centre()))) << "the block in the middle";
        EXPECT_GT(RedCount(picture), 2000);
        EXPECT_FALSE(Red(picture.pixel(QPoint(2, 2)))) << "and the whole of it";
        const TBox box = ObjectBox(ObjectNamed("cubenr3"));
        const TVec3 eye = EyeOf(Camera());
        // Eye above the box top and more than its radius plus 1 from its centre: the camera is
        // outside the cube, looking at it.
        EXPECT_GT(eye[1], box.Max[1]) << "above it";
        EXPECT_GT(Length(eye - box.Centre()), box.Radius() + 1) << "outside it";
    }
}

// Two objects overlap in the view: a click picks the nearer one, whichever is drawn first,
// with the camera tilted down.
TEST_F(SceneViewTest, AClickPicksTheNearestObjectUnderThePointer) {
    // A light high above so that the cubes are lit when drawn.
    const std::string light = "<object><id>1</id><name>Light</name><type>light</type><position>"
                              "<x>0</x><y>50</y><z>0</z></position></object>";
    // Builds one cube object as XML; the scale carries an extra a element beside x, y and z.
    const auto cube = [](int id, const char* name, const char* at, const char* scale) {
        return std::string("<object><id>") + std::to_string(id) + "</id><name>" + name +
               "</name><type>Cube</type><position>" + at + "</position><scale>" + scale +
               "<a>0.0</a></scale></object>";
    };
    const std::string nearCube =
        cube(2, "near", "<x>0</x><y>0.5</y><z>0</z>", "<x>1</x><y>1</y><z>1</z>");
    // Four times larger and lower, behind the near cube, so from the eye used below its parts show
    // around and behind the near one.
    const std::string farCube =
        cube(3, "far", "<x>0</x><y>-1</y><z>-3</z>", "<x>4</x><y>4</y><z>4</z>");
    const struct {
        const char* Name;
        std::string Objects;
    } orders[] = {{"the near one first", light + nearCube + farCube},
                  {"the near one last", light + farCube + nearCube}};
    // Both orders in the file: the pick must follow depth, not the order objects are drawn in.
    for (const auto& order : orders) {
        SCOPED_TRACE(order.Name);
        // Each order gets its own written package, opened afresh, so no selection or camera
        // carries over.
        TGamePackage package;
        package.World(order.Objects);
        Package = Write(package);
        Open(Package);
        ShowEditTab();
        Look({0, 4, 5}, -35);
        const struct {
            TVec3 At;
            const char* Picked;
        } clicks[] = {{{0, 0.5, 0}, "near"}, {{1.6, 1, -2}, "far"}};
        for (const auto& click : clicks) {
            // A click on empty space first clears the selection, so each pick is made from nothing
            // selected.
            ClickView(Nowhere());
            ClickView(PixelOf(click.At));
            // The pick must show both in the world state and in the object list.
            EXPECT_EQ(WorldState.SubjectName, click.Picked) << click.At[0] << "," << click.At[1];
            EXPECT_EQ(Form->lbitemnames->currentItem() ? Form->lbitemnames->currentItem()->text()
                                                       : QString(),
                      QString(click.Picked));
        }
    }
}

TEST_F(SceneViewTest, TheMouseAndKeysMoveTheCamera) {
    OpenStarter();
    const QPoint c = Centre();
    const struct {
        const char* Name;
        std::function<void()> Act;
        float Pitch, Yaw; // afterwards; the start is pitch -10, yaw 20
        TVec3 Moved;      // in the camera's directions at the start: forward, right, up
    } cases[] = {
        {"right drag to the right turns right",
         [&] { DragInView(View(), c, c + QPoint(40, 0), Qt::RightButton); },
         -10,
         10,
         {}},
        {"right drag up tilts up",
         [&] { DragInView(View(), c, c - QPoint(0, 40), Qt::RightButton); },
         0,
         20,
         {}},
        {"tilting stops at straight down",
         [&] { DragInView(View(), c, c + QPoint(0, 1000), Qt::RightButton); },
         -90,
         20,
         {}},
        {"the wheel moves forward",
         [&] {
             // An angle delta of 240 is two notches of 120, and the case expects 2 units forward,
             // one unit a notch.
             QWheelEvent wheel(QPointF(c), View().mapToGlobal(QPointF(c)), QPoint(), QPoint(0, 240),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(&View(), &wheel);
         },
         -10,
         20,
         {2, 0, 0}},
        {"middle drag pans",
         [&] { DragInView(View(), c, c + QPoint(60, -30), Qt::MiddleButton); },
         -10,
         20,
         {0, -1, -0.5}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        Look({0, 3, 6}, -10, 20);
        // Only the start rotation is copied, since the view directions depend on it and not on the
        // position.
        TFirstPersonCamera start;
        start.Rotation = Camera().Rotation;
        const TVec3 eye = EyeOf(Camera());
        k.Act();
        Settle();
        EXPECT_NEAR(Camera().Rotation.Pitch, k.Pitch, 1e-4);
        EXPECT_NEAR(Camera().Rotation.Yaw, k.Yaw, 1e-4);
        const TVec3 moved = EyeOf(Camera()) - eye;
        // The move split into the start camera's forward, right and up parts, to compare with the
        // case's Moved.
        const TVec3 along{Dot(moved, ViewForward(start)), Dot(moved, ViewRight(start)),
                          Dot(moved, ViewUp(start))};
        if (k.Moved == TVec3{}) {
            EXPECT_LT(Length(moved), 1e-5);
        } else {
            // Panning moves by a share of the view, the wheel by a unit a notch.
            const double scale = Length(along) / Length(k.Moved);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(along[i], k.Moved[i] * scale, 1e-3) << i;
            if (k.Moved[0] != 0) {
                EXPECT_NEAR(scale, 1, 1e-4);
            }
        }
    }
}

// W A S D Q E fly the camera while the right button is held; without it, A is the old walk.
TEST_F(SceneViewTest, KeysFlyWhileTheRightButtonIsHeld) {
    OpenStarter();
    const struct {
        Qt::Key Key;
        TVec3 Direction; // forward, right, up
    } keys[] = {{Qt::Key_W, {1, 0, 0}},  {Qt::Key_S, {-1, 0, 0}}, {Qt::Key_D, {0, 1, 0}},
                {Qt::Key_A, {0, -1, 0}}, {Qt::Key_E, {0, 0, 1}},  {Qt::Key_Q, {0, 0, -1}}};
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.Key).toString().toStdString());
        Look({0, 3, 6}, 0, 30);
        const TVec3 eye = EyeOf(Camera());
        // The right button is pressed and held across the key press; flying only happens while it
        // is down.
        SendMouse(View(), QEvent::MouseButtonPress, Centre(), Qt::RightButton, Qt::RightButton);
        QTest::keyPress(&View(), k.Key);
        // Flying is driven over time, so this waits up to 5 seconds until the eye has moved more
        // than half a unit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Length(EyeOf(Camera()) - eye) > 0.5; }, 5000));
        QTest::keyRelease(&View(), k.Key);
        SendMouse(View(), QEvent::MouseButtonRelease, Centre(), Qt::RightButton, Qt::NoButton);
        Settle();
        const TVec3 moved = EyeOf(Camera()) - eye;
        // The third part uses world height, which matches the view's up here because pitch is 0.
        const TVec3 along{Dot(moved, ViewForward(Camera())), Dot(moved, ViewRight(Camera())),
                          moved[1]};
        // Dividing by the length compares the move's direction only, whatever the distance flown.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(along[i] / Length(moved), k.Direction[i], 1e-4);
        // After the key and button are let go, the fly timer must no longer run.
        EXPECT_FALSE(Form->findChild<QTimer*>("SEFlyTimer")->isActive()) << "stopped";
    }
    Look({0, 3, 6}, 0, 0);
    QTest::keyClick(&View(), Qt::Key_A);
    // At yaw 0 forward is toward negative Z, so one press of A takes Z from 6 to 5.8.
    EXPECT_NEAR(Camera().Position.Z, 5.8f, 1e-4) << "A alone walks forward";
    // L goes down, also when the camera looks down.
    Look({0, 3, 6}, -60, 0);
    QTest::keyClick(&View(), Qt::Key_L);
    // L lowers the eye by 0.2 in world height, even with the camera pitched down 60 degrees, not
    // along its view.
    ExpectNear(EyeOf(Camera()), {0, 2.8, 6}, 1e-5);
}

// A drag moves the selected object on the ground (with Shift up and down), on the grid while
// snap is on, with the Placement tab following; each drag is one undo step.
TEST_F(SceneViewTest, DraggingMovesTheObjectOnTheGridAndUndoesInOneStep) {
    OpenStarter();
    RedCubeAt({"2", "0.5", "0"});
    Form->SESnap->click();
    Look({2, 4, 6}, -30);
    // Undo index before the drags; each drag must add exactly one step.
    const int steps = Form->EditUndoStack()->index();
    // The middle of the cube's top stays under the pointer.
    const QPointF before = RedMiddle(Picture());
    // The top's centre moves by (1.3, 0, -0.7) to (3.3, 0.5, -0.7), and snap rounds to the nearest
    // half unit: 3.5 and -0.5.
    DragInView(View(), PixelOf({2, 1, 0}), PixelOf({3.3, 1, -0.7}), Qt::LeftButton);
    EXPECT_EQ(Last().ChildValue("position/x"), "3.5");
    EXPECT_EQ(Last().ChildValue("position/y"), "0.5");
    EXPECT_EQ(Last().ChildValue("position/z"), "-0.5");
    EXPECT_EQ(Form->SEBExpos->text(), "3.5");
    EXPECT_EQ(Form->SEBEzpos->text(), "-0.5");
    const QPointF afterGround = RedMiddle(Picture());
    EXPECT_GT(afterGround.x(), before.x() + 40) << "moved right on screen";

    // With Shift the move goes up: 1.2 units from 0.5 gives 1.7, snapped to 1.5, while x stays.
    DragInView(View(), PixelOf({3.5, 1, -0.5}), PixelOf({3.5, 2.2, -0.5}), Qt::LeftButton,
               Qt::ShiftModifier);
    EXPECT_EQ(Last().ChildValue("position/x"), "3.5");
    EXPECT_EQ(Last().ChildValue("position/y"), "1.5");
    EXPECT_EQ(Form->SEBEypos->text(), "1.5");
    EXPECT_LT(RedMiddle(Picture()).y(), afterGround.y() - 20) << "moved up on screen";

    // Without snap, the grabbed point follows the pointer.
    Form->SESnap->click();
    // Snap is now off; the top is at height 2, and dragging it to (2.8, -0.1) puts the position
    // there within a twentieth of a unit.
    DragInView(View(), PixelOf({3.5, 2, -0.5}), PixelOf({2.8, 2, -0.1}), Qt::LeftButton);
    EXPECT_NEAR(std::stod(Last().ChildValue("position/x")), 2.8, 0.05);
    EXPECT_NEAR(std::stod(Last().ChildValue("position/z")), -0.1, 0.05);

    // A click without a move moves nothing.
    ClickView(PixelOf(ObjectPosition(Last()) + TVec3{0, 0.5, 0}));
    // Three drags gave three steps and the click none.
    EXPECT_EQ(Form->EditUndoStack()->index(), steps + 3);
    // Undoing in turn takes back the free drag, the Shift drag and the first drag, leaving x at
    // 3.5, 3.5 and then 2.
    for (const char* x : {"3.5", "3.5", "2"}) {
        Shortcut(Qt::ControlModifier);
        EXPECT_EQ(Last().ChildValue("position/x"), x);
    }
    EXPECT_EQ(Last().ChildValue("position/y"), "0.5");
}

TEST_F(SceneViewTest, DuplicateCopyAndPasteMakeNewObjectsThatUndo) {
    OpenStarter();
    RedCubeAt({"2", "0.5", "0"});
    Look({2.5, 4, 6}, -30);
    // Red pixels of the single cube, the measure later checks compare against.
    const int one = RedCount(Picture());
    ASSERT_GT(one, 200);

    // Focus on the view so the shortcuts below act on the scene.
    View().setFocus();
    KeyInWindow(Qt::Key_D, Qt::ControlModifier);
    // The copy takes the next free id, 5, and a name made from it, keeps the red colour, and
    // stands 1.5 units beside the original at x 2.
    EXPECT_EQ(Last().ChildValue("id"), "5");
    EXPECT_EQ(Last().ChildValue("name"), "cubenr5");
    EXPECT_EQ(Last().ChildValue("color/emission/red"), "255");
    EXPECT_EQ(Last().ChildValue("position/x"), "3.5") << "beside the original";
    EXPECT_EQ(WorldState.SubjectName, "cubenr5");
    EXPECT_EQ(Listed().back(), "cubenr5");
    // More than one and a half times the single cube's red: both cubes show.
    EXPECT_GT(RedCount(Picture()), one * 3 / 2) << "both show";
    EXPECT_NE(Named(StoredWorld().get(), "cubenr5"), nullptr) << "stored as an insertion is";

    KeyInWindow(Qt::Key_C, Qt::ControlModifier);
    Look({-3, 4, 4}, -30);
    KeyInWindow(Qt::Key_V, Qt::ControlModifier);
    // The paste copies cubenr5; since that name is taken the copy gets the next id and name, and
    // it lands on the floor in the moved view.
    EXPECT_EQ(Last().ChildValue("name"), "cubenr6") << "cubenr5 is taken";
    EXPECT_NEAR(ObjectPosition(Last())[1], 0.5, 1e-6) << "on the floor";
    EXPECT_TRUE(Red(Picture().pixel(PixelOf(ObjectPosition(Last()))))) << "in view";
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{"Floor", "cubenr3", "cubenr4", "cubenr5", "cubenr6"}));

    // Delete, then everything back.
    KeyInWindow(Qt::Key_Delete);
    EXPECT_EQ(Listed().back(), "cubenr5");
    EXPECT_EQ(WorldState.SubjectId, 0);
    // Three undo steps bring back the deleted cube, then take back the paste and the duplicate.
    for (const char* last : {"cubenr6", "cubenr5", "cubenr4"}) {
        Shortcut(Qt::ControlModifier);
        EXPECT_EQ(Listed().back(), last);
    }
    // Seen as at the start, with the panel shown for the cube.
    SelectInList("cubenr4");
    Look({2.5, 4, 6}, -30);
    // Back to the view of the start, the red count must be within a twentieth of the single
    // cube's.
    EXPECT_NEAR(RedCount(Picture()), one, one / 20);
}

TEST_F(SceneViewTest, AnObjectIsPastedIntoAnotherScene) {
    // Two scenes, each with its own world; the second holds an object with id 7.
    TGamePackage package;
    package.Set("xml", "scenes.xml",
                "<scenes><scene><id>1</id><name>One</name><world>world1.xml</world><player>"
                "<position><x>0</x><y>2</y><z>5</z></position></player><onstartevent>0"
                "</onstartevent></scene><scene><id>2</id><name>Two</name><world>world2.xml"
                "</world><player><position><x>0</x><y>2</y><z>5</z></position></player>"
                "<onstartevent>0</onstartevent></scene></scenes>");
    package.World("<object><id>1</id><name>sun</name><type>light</type><position><x>1</x>"
                  "<y>2</y><z>3</z></position></object><object><id>2</id><name>Statue</name>"
                  "<type>Pyramid</type><position><x>0</x><y>0</y><z>0</z></position></object>");
    package.Set("worlds", "world2.xml",
                "<world><object><id>1</id><name>sun</name><type>light</type><position><x>0</x>"
                "<y>9</y><z>0</z></position></object><object><id>7</id><name>crate</name>"
                "<type>Cube</type><position><x>9</x><y>0</y><z>0</z></position></object></world>");
    Package = Write(package);
    Open(Package);
    // Copy in the first scene, paste in the second, with focus on the view for the paste.
    ShowEditTab(0);
    SelectInList("Statue");
    KeyInWindow(Qt::Key_C, Qt::ControlModifier);
    ShowEditTab(1);
    View().setFocus();
    KeyInWindow(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"crate", "Statue"}));
    // The pasted object gets one past the target world's highest id, 7, not its id from the first
    // scene.
    EXPECT_EQ(Last().ChildValue("id"), "8");
    EXPECT_EQ(Last().ChildValue("type"), "Pyramid");
    // Pending writes are drained before the package file is read back, so the stored second world
    // includes the paste.
    DrainPackageWrites();
    TDataFile file(Package);
    TMemoryStream text;
    ASSERT_GE(file.ReadEntry("worlds", "world2.xml", text), 0);
    EXPECT_NE(text.AsString().find("<name>Statue</name>"), std::string::npos);
}

// The panel below the view takes what its tabs need, grows with the splitter, and its fields
// keep showing the object's values after Apply.
TEST_F(SceneViewTest, ThePropertyPanelShowsItsFieldsWholeAndKeepsThem) {
    OpenStarter();
    InsertAndFaceCube();
    // Switches to the second tab of the properties, where the texture fields are.
    Form->ObjectProperties->setCurrentWidget(Form->TabSheet2);
    Settle();
    EXPECT_GE(Form->Panel5->height(), Form->Panel5->minimumSizeHint().height());
    // The preview's visible part equals its whole rectangle, so nothing covers or clips it.
    EXPECT_EQ(Form->SEBTextureimage->visibleRegion().boundingRect(), Form->SEBTextureimage->rect())
        << "the preview is not cut";
    for (QLineEdit* box :
         {Form->SEBscaleTextureX, Form->SEBscaleTextureY, Form->SEBscaleTextureZ}) {
        EXPECT_TRUE(box->isVisible()) << "the scale boxes stand by their labels";
        EXPECT_FALSE(box->isEnabled()) << "until there is a texture";
    }
    // The texture picker is replaced by one that returns a file name at once, so no dialog opens.
    Form->PickTexture = [] { return QString("tiles.tga"); };
    Press(Form->TabSheet2, Form->SEBLoadTexture);
    EXPECT_EQ(Form->SEBscaleTextureX->text(), "1");
    EXPECT_TRUE(Form->SEBscaleTextureX->isEnabled());

    // A larger window gives the view the room; the author drags the panel larger.
    const int viewHeight = View().height();
    // With 200 more pixels of height, the view must receive more than 100 of them.
    Form->resize(Form->width() + 200, Form->height() + 200);
    Settle();
    EXPECT_GT(View().height(), viewHeight + 100);
    QList<int> sizes = Form->SESplitter->sizes();
    // Shifting 100 pixels from the view to the panel must make the panel that much taller than its
    // minimum.
    Form->SESplitter->setSizes({sizes[0] - 100, sizes[1] + 100});
    Settle();
    EXPECT_GE(Form->Panel5->height(), Form->Panel5->minimumSizeHint().height() + 100);

    const struct {
        std::array<std::string, 3> Rotation, Scale;
        std::array<const char*, 3> ShownRotation, ShownScale;
    } applies[] = {
        {{"90", "x", "0"}, {"2", "", "1"}, {"90", "0.0", "0"}, {"2", "0.0", "1"}},
        {{"0", "0.0", "0"}, {"0", "0", "0"}, {"0", "0", "0"}, {"2", "0.0", "1"}},
    };
    for (const auto& a : applies) {
        Type(Form->SEBxrot, a.Rotation[0]);
        Type(Form->SEByrot, a.Rotation[1]);
        Type(Form->SEBzrot, a.Rotation[2]);
        Type(Form->SEBxscale, a.Scale[0]);
        Type(Form->SEByscale, a.Scale[1]);
        Type(Form->SEBzscale, a.Scale[2]);
        // Apply sits on the first tab, so it is pressed there after all six fields are typed.
        Press(Form->TabSheet1, Form->SEBApply);
        const QLineEdit* shown[] = {Form->SEBxrot,   Form->SEByrot,   Form->SEBzrot,
                                    Form->SEBxscale, Form->SEByscale, Form->SEBzscale};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shown[i]->text().toStdString(), a.ShownRotation[i]) << i;
            EXPECT_EQ(shown[3 + i]->text().toStdString(), a.ShownScale[i]) << i;
        }
    }
}

} // namespace
} // namespace edtest
