// The scene's Edit tab: its layout, the scene view GLPanel3 running the engine, walking with
// keys and buttons, picking objects in the view or the object list, inserting objects at the
// camera, and the undo stack that every change made on the tab goes through.
#include "editor/EditorDocs.h"
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/LibraryViews.h"
#include "editor/PageExits.h"
#include "editor/SceneObjects.h"
#include "editor/SceneUndo.h"
#include "editor/Unit1.h"
#include "editor/selmesh.h"
#include "editor/selsfx.h"
#include "editor/seltex.h"
#include "engine/vengine.h"
#include "interface/gui.h"
#include "log/Logger.h"
#include "xml/Strlib.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

constexpr float WalkStepSize = 0.2f;
constexpr float TurnStepSize = 0.8f;
constexpr float FallStepSize = 0.2f;
constexpr int PanelShown = 150;
constexpr int PanelHidden = 1;

QToolButton* ArrowButton(QToolBar* bar, const char* name, const char* caption) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    bar->addWidget(button);
    return button;
}

QAction* MenuItem(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

} // namespace

void TForm1::CreateSceneEdit() {
    // The pickers are the form's own dialogs.
    auto picker = [](TPickerDialog* dialog) {
        return [dialog] { return dialog->ShowPicker() ? dialog->PickedName : QString(); };
    };
    PickTexture = picker(SelectTexture);
    PickMesh = picker(Select3DMesh);
    PickSound = picker(selectsoundfx);

    SceneEditMenu = new QMenu(this);
    SceneEditMenu->setObjectName("SceneEditMenu");
    SEMInsert = SceneEditMenu->addMenu("Insert");
    SEMInsert->setObjectName("SEMInsert");
    SEMINPlane = MenuItem(SEMInsert, "SEMINPlane", "Plane");
    SEMINCube = MenuItem(SEMInsert, "SEMINCube", "Cube");
    Pyramid1 = MenuItem(SEMInsert, "Pyramid1", "Pyramid");
    Cylinder1 = MenuItem(SEMInsert, "Cylinder1", "Cylinder");
    SEMIN3DS = MenuItem(SEMInsert, "SEMIN3DS", "3DS");
    Sphere1 = MenuItem(SEMInsert, "Sphere1", "Sphere");
    Sphere1->setEnabled(false);
    SEMINtrigger = MenuItem(SEMInsert, "SEMINtrigger", "Trigger");
    QMenu* lights = SceneEditMenu->addMenu("Lights");
    lights->setObjectName("SEMLights");
    Light1 = MenuItem(lights, "Light1", "Light1");
    SEMProperties = MenuItem(SceneEditMenu, "SEMProperties", "Properties");

    auto* layout = new QVBoxLayout(TSScenesEdit);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bars = new QHBoxLayout;
    auto* arrows = new QToolBar(TSScenesEdit);
    arrows->setObjectName("SEArrowBar");
    ToolButton6 = ArrowButton(arrows, "ToolButton6", "&u");
    ToolButton7 = ArrowButton(arrows, "ToolButton7", "&d");
    ToolButton8 = ArrowButton(arrows, "ToolButton8", "&l");
    ToolButton9 = ArrowButton(arrows, "ToolButton9", "&r");
    auto* menus = new QToolBar(TSScenesEdit);
    menus->setObjectName("SEMenuBar");
    SEInsertButton = ArrowButton(menus, "SEInsertButton", "Insert");
    SEInsertButton->setMenu(SEMInsert);
    SEInsertButton->setPopupMode(QToolButton::InstantPopup);
    SEPropertiesButton = ArrowButton(menus, "SEPropertiesButton", "Properties");
    bars->addWidget(arrows);
    bars->addWidget(menus);
    bars->addStretch(1);
    layout->addLayout(bars);

    auto* middle = new QHBoxLayout;
    GLPanel3 = new TGLPanel(TSScenesEdit);
    GLPanel3->setObjectName("GLPanel3");
    GLPanel3->setMinimumSize(160, 120);
    GLPanel3->hide();
    GLPanel3->setEnabled(false);
    middle->addWidget(GLPanel3, 1);
    lbitemnames = new QListWidget(TSScenesEdit);
    lbitemnames->setObjectName("lbitemnames");
    lbitemnames->setFixedWidth(120);
    middle->addWidget(lbitemnames);
    layout->addLayout(middle, 1);
    layout->addWidget(CreateObjectProperties());

    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName("ColorDialog1");
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    UndoStack = new QUndoStack(this);
    UndoStack->setObjectName("UndoStack");
    EditMenu = new QMenu("Edit", MainMenu1);
    EditMenu->setObjectName("EditMenu");
    Undo1 = UndoStack->createUndoAction(this, "Undo");
    Undo1->setObjectName("Undo1");
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = UndoStack->createRedoAction(this, "Redo");
    Redo1->setObjectName("Redo1");
    Redo1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EditMenu->addAction(Undo1);
    EditMenu->addAction(Redo1);
    // Between File and Help.
    const QList<QAction*> menus1 = MainMenu1->actions();
    MainMenu1->insertMenu(menus1.size() > 1 ? menus1[1] : nullptr, EditMenu);
    // The shortcuts work wherever the focus is in the window.
    addAction(Undo1);
    addAction(Redo1);

    WireSceneEdit();
}

void TForm1::WireSceneEdit() {
    GLPanel3->OnGLPrep = [this] { Guarded([this] { GLPanel3GLPrep(); }); };
    GLPanel3->OnGLDraw = [this] { Guarded([this] { GLPanel2GLDraw(); }); };
    GLPanel3->OnResize = [this] { Guarded([this] { GLPanel2Resize(); }); };
    GLPanel3->OnMouseMove = [this](QMouseEvent* e) { GLPanel3MouseMove(e); };
    GLPanel3->OnMouseDown = [this](QMouseEvent* e) {
        Guarded([this, e] { GLPanel3MouseDown(e); });
    };
    GLPanel3->OnMouseUp = [this](QMouseEvent* e) { GLPanel3MouseUp(e); };
    GLPanel3->OnKeyDown = [this](QKeyEvent* e) { GLPanel3KeyDown(e); };
    GLPanel3->OnKeyUp = [this](QKeyEvent* e) { GLPanel3KeyUp(e); };
    GLPanel3->OnClick = [this] { GLPanel3Click(); };
    GLPanel3->OnEnter = [this] { GLPanel3Click(); };

    const std::pair<QToolButton*, void (TForm1::*)()> steps[] = {
        {ToolButton6, &TForm1::ToolButton6Click},
        {ToolButton7, &TForm1::ToolButton7Click},
        {ToolButton8, &TForm1::ToolButton8Click},
        {ToolButton9, &TForm1::ToolButton9Click}};
    for (const auto& [button, handler] : steps)
        connect(button, &QToolButton::clicked, this, [this, handler] { SceneCommand(handler); });
    const std::pair<QAction*, void (TForm1::*)()> commands[] = {
        {SEMINPlane, &TForm1::SEMINPlaneClick},      {SEMINCube, &TForm1::SEMINCubeClick},
        {Pyramid1, &TForm1::Pyramid1Click},          {Cylinder1, &TForm1::Cylinder1Click},
        {SEMINtrigger, &TForm1::SEMINtriggerClick},  {SEMIN3DS, &TForm1::SEMIN3DSClick},
        {SEMProperties, &TForm1::SEMPropertiesClick}};
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, [this, handler] { SceneCommand(handler); });
    connect(SEPropertiesButton, &QToolButton::clicked, SEMProperties, &QAction::trigger);
    connect(lbitemnames, &QListWidget::itemClicked, this,
            [this] { SceneCommand(&TForm1::lbitemnamesClick); });
    connect(UndoStack, &QUndoStack::indexChanged, FExits, [this] {
        // Whatever undo changed reaches the package at the next save point.
        FExits->Enter(ObjectProperties);
    });

    FShowHandlers[TSScenesEdit] = [this] { TSScenesEditShow(); };
    // The view is hidden whenever the Edit tab is not the one shown.
    auto hideView = [this] {
        if (!GLPanel3->isHidden() && (MainEditScreen->currentWidget() != TSScenes ||
                                      PCScenes->currentWidget() != TSScenesEdit))
            ScenesEditExit();
    };
    connect(PCScenes, &QTabWidget::currentChanged, this, hideView);
    connect(MainEditScreen, &QTabWidget::currentChanged, this, hideView);
    WireObjectProperties();
}

void TForm1::SceneCommand(void (TForm1::*handler)()) {
    Guarded([this, handler] { (this->*handler)(); });
}

// ---- The view ----

void TForm1::TSScenesEditShow() {
    if (!GamePackageOpen() || EditorState.CurrentSceneId.empty()) return;
    Log("Start", "SceneSEditShow");
    Log("Load Scene:" + EditorState.CurrentSceneId, "SceneSEditShow");
    // The commands on the stack belong to the world that is replaced.
    UndoStack->clear();
    LoadScene(EditorState.CurrentSceneId);
    FPanel5Toggle = 1;
    SetPanel5Height(PanelHidden);
    // The preparation places a new camera at the scene's player start.
    WorldState.Camera.reset();
    GLPanel3->Reprepare();
    GLPanel3->setEnabled(true);
    GLPanel3->show();
    GLPanel3->setFocus();
    Log("Redraw", "SceneSEditShow");
    GLPanel3->Redraw();
    Log("Load in Item Names", "SceneSEditShow");
    FillObjectList();
    Log("Done", "SceneSEditShow");
}

void TForm1::ScenesEditExit() {
    GLPanel3->hide();
    GLPanel3->setEnabled(false);
}

void TForm1::GLPanel3GLPrep() {
    if (!WorldState.World) return;
    // A re-preparation while the tab is shown (after a mesh insertion or a removal) keeps the
    // author where they stand; a new showing has dropped the camera and starts at the
    // player start.
    std::unique_ptr<TFirstPersonCamera> kept;
    if (WorldState.Camera) kept = std::make_unique<TFirstPersonCamera>();
    if (kept) {
        kept->Position = WorldState.Camera->Position;
        kept->Rotation = WorldState.Camera->Rotation;
    }
    StartGame();
    if (kept) {
        WorldState.Camera->Position = kept->Position;
        WorldState.Camera->Rotation = kept->Rotation;
        WorldState.Camera->Apply();
    }
}

void TForm1::GLPanel2GLDraw() {
    if (!WorldState.World || !WorldState.Camera) return;
    DrawFrame();
}

void TForm1::GLPanel2Resize() {
    const QSize pixels = GLPanel3->PixelSize();
    WorldState.ScreenWidth = pixels.width();
    WorldState.ScreenHeight = pixels.height();
    if (WorldState.Camera) {
        WorldState.Camera->ViewVolume().ViewportWidth = WorldState.ScreenWidth;
        WorldState.Camera->ViewVolume().ViewportHeight = WorldState.ScreenHeight;
    }
    GLPanel3->Redraw();
}

void TForm1::GLPanel3MouseMove(QMouseEvent* event) {
    const QPoint at = GLPanel3->PixelPoint(event->position());
    WorldState.Mouse.X = at.x();
    WorldState.Mouse.Y = GLPanel3->PixelSize().height() - at.y();
    WorldState.PickX = WorldState.Mouse.X;
    WorldState.PickY = WorldState.Mouse.Y;
    if (WorldState.Mouse.Button == 1) InterfacePress();
}

void TForm1::GLPanel3MouseDown(QMouseEvent* event) {
    // A press without a move before it (a click from another program) still picks where it
    // is.
    GLPanel3MouseMove(event);
    SEBWorldToItem->hide();
    for (QWidget* w :
         std::initializer_list<QWidget*>{SEBApply, SEBExposLabel, SEBEyposLabel, SEBEzposLabel})
        w->show();
    if (event->buttons() & Qt::RightButton) WorldState.Gui.MainMenu.Shown = true;
    InterfacePress();
    WorldState.Mouse.Button = 1;
    if (WorldState.World && WorldState.Camera && GLPanel3->ContextReady()) {
        GLPanel3->makeCurrent();
        PickItem();
    }
    SetPanel5Height(0);
    PanelToggleRule();
}

void TForm1::GLPanel3MouseUp(QMouseEvent*) {
    WorldState.Mouse.Button = 0;
    InterfaceRelease();
}

void TForm1::GLPanel3KeyDown(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_A:
        WorldState.WalkStep = WalkStepSize;
        break;
    case Qt::Key_Z:
        WorldState.WalkStep = -WalkStepSize;
        break;
    case Qt::Key_N:
        WorldState.TurnStep = TurnStepSize;
        break;
    case Qt::Key_M:
        WorldState.TurnStep = -TurnStepSize;
        break;
    case Qt::Key_L:
        WorldState.FallStep = FallStepSize;
        break;
    case Qt::Key_P:
        WorldState.FallStep = -FallStepSize;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The form's arrow keys step once.
        event->ignore();
        return;
    default:
        break;
    }
    GLPanel3->Redraw();
}

void TForm1::GLPanel3KeyUp(QKeyEvent* event) {
    // A held key repeats as press and release pairs: only the real release stops.
    if (event->isAutoRepeat()) return;
    WorldState.WalkStep = 0.0f;
    WorldState.TurnStep = 0.0f;
    WorldState.FallStep = 0.0f;
    GLPanel3->Redraw();
}

void TForm1::GLPanel3Click() {
    GLPanel3->setFocus();
}

void TForm1::StepCamera(float walk, float turn) {
    WorldState.WalkStep = walk;
    WorldState.TurnStep = turn;
    GLPanel3->Redraw();
    WorldState.WalkStep = 0.0f;
    WorldState.TurnStep = 0.0f;
}

void TForm1::ToolButton6Click() {
    StepCamera(WalkStepSize, 0.0f);
}

void TForm1::ToolButton7Click() {
    StepCamera(-WalkStepSize, 0.0f);
}

void TForm1::ToolButton8Click() {
    StepCamera(0.0f, TurnStepSize);
}

void TForm1::ToolButton9Click() {
    StepCamera(0.0f, -TurnStepSize);
}

void TForm1::FormKeyDown(QKeyEvent* event) {
    if (!GLPanel3->isVisible()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        ToolButton6Click();
        break;
    case Qt::Key_Down:
        ToolButton7Click();
        break;
    case Qt::Key_Left:
        ToolButton8Click();
        break;
    case Qt::Key_Right:
        ToolButton9Click();
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event);
    if (!event->isAccepted()) QMainWindow::keyPressEvent(event);
}

// ---- The object list and the selection ----

void TForm1::FillObjectList() {
    lbitemnames->clear();
    if (!WorldState.World) return;
    for (const std::string& name : ObjectNames(*WorldState.World))
        lbitemnames->addItem(QText(name));
}

void TForm1::lbitemnamesClick() {
    const QListWidgetItem* entry = lbitemnames->currentItem();
    if (!entry || !WorldState.World) return;
    const std::string text = DocText(entry->text());
    Log("selected: " + IntToStr(lbitemnames->row(entry)), "lbitemnamesclick");
    Log("selected: " + text, "lbitemnamesclick");
    // An entry whose object was renamed or removed since the list was filled selects nothing.
    const int index = FindObjectByName(*WorldState.World, text);
    if (index < 0) return;
    const TXMLNode& object = *WorldState.World->ChildAt(index);
    const int32_t id = StrToInt(object.ChildValue("id"));
    if (WorldState.Camera) {
        TFirstPersonCamera& camera = *WorldState.Camera;
        camera.Position.X = static_cast<float>(StrToFloatDef(object.ChildValue("position/x"), 0));
        camera.Position.Y = static_cast<float>(StrToFloatDef(object.ChildValue("position/y"), 0));
        camera.Position.Z =
            static_cast<float>(StrToFloatDef(object.ChildValue("position/z"), 0) + 3.5);
        camera.Rotation.Pitch = camera.Rotation.Yaw = camera.Rotation.Roll = 0.0f;
    }
    GLPanel3->Redraw();
    WorldState.SubjectId = id;
    WorldState.SubjectName = text;
    SetPanel5Height(0);
    PanelToggleRule();
}

void TForm1::SetPanel5Height(int height) {
    if (height == FPanel5Height) return;
    FPanel5Height = height;
    Panel5->setFixedHeight(height);
    Guarded([this] { Panel5Resize(); });
}

void TForm1::PanelToggleRule() {
    if (EditorState.SelectedObjectIndex == 0) return;
    FPanel5Toggle = FPanel5Toggle + 1 > 1 ? 0 : FPanel5Toggle + 1;
    SetPanel5Height(FPanel5Toggle == 0 ? PanelShown : PanelHidden);
}

void TForm1::SEMPropertiesClick() {
    PanelToggleRule();
}

TXMLNode* TForm1::SelectedObject() {
    TXMLNode* world = WorldState.World;
    const int index = EditorState.SelectedObjectIndex;
    // The world's first child is never edited: index 0 is no selection.
    if (!world || index <= 0 || index >= world->ChildCount()) return nullptr;
    return world->ChildAt(index);
}

// ---- Insertion ----

void TForm1::InsertPrimitiveClick(const TPrimitiveKind& kind) {
    if (!WorldState.World || !WorldState.Camera) return;
    const int index = InsertPrimitive(*WorldState.World, kind, WorldState.Camera->Position);
    RecordObjectChange(QString("Insert ") + kind.Type, index, nullptr,
                       CloneNode(*WorldState.World->ChildAt(index)));
    SaveWorldDocument();
    AfterInsertion(index);
    GLPanel3->Redraw();
    lbitemnames->addItem(QText(WorldState.World->ChildAt(index)->ChildValue("name")));
}

void TForm1::AfterInsertion(int index) {
    WorldState.DrawOrder.push_back(index);
    // A new primitive is an unscaled unit shape; a plane is thin.
    ItemBounds bounds;
    bounds.SizeX = bounds.SizeY = 1.0f;
    bounds.SizeZ = WorldState.World->ChildAt(index)->ChildValue("type") == "Plane" ? 0.01f : 1.0f;
    WorldState.Bounds.push_back(bounds);
}

void TForm1::SEMINPlaneClick() {
    InsertPrimitiveClick(PlaneKind);
}

void TForm1::SEMINCubeClick() {
    InsertPrimitiveClick(CubeKind);
}

void TForm1::Pyramid1Click() {
    InsertPrimitiveClick(PyramidKind);
}

void TForm1::Cylinder1Click() {
    InsertPrimitiveClick(CylinderKind);
}

void TForm1::SEMINtriggerClick() {
    InsertPrimitiveClick(TriggerKind);
}

void TForm1::SEMIN3DSClick() {
    if (!WorldState.World || !WorldState.Camera) return;
    GLPanel3->hide();
    const std::string entry = DocText(PickMesh ? PickMesh() : QString());
    if (!entry.empty() && IsMeshEntry(entry)) {
        Log(entry, "selected 3d mesh for insert");
        const int index = InsertMesh(*WorldState.World, entry, WorldState.Camera->Position);
        RecordObjectChange("Insert 3DS", index, nullptr,
                           CloneNode(*WorldState.World->ChildAt(index)));
        SaveWorldDocument();
        WorldState.DrawOrder.push_back(index);
        lbitemnames->addItem(QText(WorldState.World->ChildAt(index)->ChildValue("name")));
    }
    // The preparation loads the meshes, textures and sounds of all objects.
    GLPanel3->show();
    GLPanel3->Reprepare();
    GLPanel3->Redraw();
}

// ---- Undo ----

void TForm1::RecordObjectChange(const QString& text, int index, std::unique_ptr<TXMLNode> before,
                                std::unique_ptr<TXMLNode> after) {
    UndoStack->push(new TObjectCommand(text, index, std::move(before), std::move(after),
                                       [this] { Guarded([this] { WorldChanged(); }); }));
}

void TForm1::WorldChanged() {
    if (!WorldState.World) return;
    // Draw order, bounds, textures, meshes and sounds follow the world as it is now.
    if (GLPanel3->ContextReady()) {
        GLPanel3->makeCurrent();
        InitTexturesAndObjects();
    }
    FillObjectList();
    const int index =
        WorldState.SubjectId ? FindObjectById(*WorldState.World, WorldState.SubjectId) : -1;
    if (index > 0) {
        EditorState.SelectedObjectIndex = index;
        WorldState.SubjectName = WorldState.World->ChildAt(index)->ChildValue("name");
        Panel5Resize();
    } else {
        EditorState.SelectedObjectIndex = 0;
        WorldState.SubjectName.clear();
        WorldState.SubjectId = 0;
    }
    GLPanel3->Redraw();
}
