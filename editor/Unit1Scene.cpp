// The scene's Edit tab: its layout, the scene view GLPanel3 running the engine, walking with
// keys and buttons, picking objects in the view or the object list, inserting objects at the
// camera, and the undo stack that every change made on the tab goes through.
#include "editor/EditorDocs.h"
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/LibraryViews.h"
#include "editor/PackageWrites.h"
#include "editor/PageExits.h"
#include "editor/SceneObjects.h"
#include "editor/ScenePlacement.h"
#include "editor/SceneUndo.h"
#include "editor/Unit1.h"
#include "editor/selmesh.h"
#include "editor/selsfx.h"
#include "editor/seltex.h"
#include "engine/vengine.h"
#include "engine/vengineAssets.h"
#include "engine/vengineDocs.h"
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
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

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
    SESnap = ArrowButton(menus, "SESnap", "Snap");
    SESnap->setCheckable(true);
    SESnap->setToolTip("Objects moved with the mouse snap to a grid of 0.5 units");
    bars->addWidget(arrows);
    bars->addWidget(menus);
    bars->addStretch(1);
    layout->addLayout(bars);

    // The author sizes the view against the list and the property panel.
    SEViewSplitter = new QSplitter(Qt::Horizontal, TSScenesEdit);
    SEViewSplitter->setObjectName("SEViewSplitter");
    GLPanel3 = new TGLPanel(SEViewSplitter);
    GLPanel3->setObjectName("GLPanel3");
    GLPanel3->setMinimumSize(160, 120);
    GLPanel3->setStatusTip("Left: select, drag to move (Shift: up and down). Right: look, with "
                           "W A S D Q E to fly. Middle: pan. Wheel: forward and back. F: frame.");
    GLPanel3->hide();
    GLPanel3->setEnabled(false);
    lbitemnames = new QListWidget(SEViewSplitter);
    lbitemnames->setObjectName("lbitemnames");
    lbitemnames->setMinimumWidth(80);
    // One row height for all: the list does not measure thousands of names to lay them out.
    lbitemnames->setUniformItemSizes(true);
    SEViewSplitter->addWidget(GLPanel3);
    SEViewSplitter->addWidget(lbitemnames);
    SEViewSplitter->setStretchFactor(0, 1);
    SEViewSplitter->setCollapsible(0, false);
    SEViewSplitter->setSizes({480, 140});
    SESplitter = new QSplitter(Qt::Vertical, TSScenesEdit);
    SESplitter->setObjectName("SESplitter");
    SESplitter->addWidget(SEViewSplitter);
    SESplitter->addWidget(CreateObjectProperties());
    SESplitter->setStretchFactor(0, 1);
    SESplitter->setCollapsible(0, false);
    // The panel never shrinks below what its tabs need: no field or preview is cut.
    SESplitter->setCollapsible(1, false);
    layout->addWidget(SESplitter, 1);

    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName("ColorDialog1");
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    UndoStack = new QUndoStack(this);
    UndoStack->setObjectName("UndoStack");
    EditMenu = new QMenu("Edit", MainMenu1);
    EditMenu->setObjectName("EditMenu");
    CreateUndo();
    EditMenu->addAction(Undo1);
    EditMenu->addAction(Redo1);
    // Between File and Help.
    const QList<QAction*> menus1 = MainMenu1->actions();
    MainMenu1->insertMenu(menus1.size() > 1 ? menus1[1] : nullptr, EditMenu);
    CreateObjectCommands();

    WireSceneEdit();
}

void TForm1::WireSceneEdit() {
    GLPanel3->OnGLPrep = [this] { Guarded([this] { GLPanel3GLPrep(); }); };
    GLPanel3->OnGLDraw = [this] { Guarded([this] { GLPanel2GLDraw(); }); };
    GLPanel3->OnResize = [this] { Guarded([this] { GLPanel2Resize(); }); };
    GLPanel3->OnMouseMove = [this](QMouseEvent* e) {
        Guarded([this, e] { GLPanel3MouseMove(e); });
    };
    GLPanel3->OnMouseDown = [this](QMouseEvent* e) {
        Guarded([this, e] { GLPanel3MouseDown(e); });
    };
    GLPanel3->OnMouseUp = [this](QMouseEvent* e) { Guarded([this, e] { GLPanel3MouseUp(e); }); };
    GLPanel3->OnWheel = [this](QWheelEvent* e) { GLPanel3Wheel(e); };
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
    // The world is read from the package: what is still being written of it goes in first.
    DrainPackageWrites();
    TEntryBytes read;
    const bool kept = KeepWorldIfUnchanged(EditorState.CurrentSceneId, read);
    LoadScene(EditorState.CurrentSceneId);
    // The world the Edit tab writes back is the one read now. The objects' texts come with
    // the text read when it is the one last written.
    if (!kept) {
        read = ReadEntryBytes("worlds", WorldState.CurrentWorldEntry);
        if (read) AdoptWorldText(*read);
    }
    PrepareWorldWhenIdle();
    // What the mouse and keys were doing, and which objects had items, was about the old world.
    FDrag = TObjectDrag();
    FLooking = FPanning = false;
    FFlyKeys.clear();
    FItemDocuments.reset();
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
    UpdateObjectCommands();
    Log("Done", "SceneSEditShow");
}

void TForm1::PrepareWorldWhenIdle(int delayMs) {
    // The objects' texts and boxes, a slice at a time, so that the author's input is never
    // kept waiting; the first edit then writes and measures only what it changed.
    const TXMLNode* world = WorldState.World;
    QTimer::singleShot(delayMs, this, [this, world] {
        if (world != WorldState.World || !world) return;
        if (!PrepareWorldText(500) || !PrepareObjectBoxes(*world, 2000)) {
            PrepareWorldWhenIdle(0);
            return;
        }
        // Which objects are items, asked at the first selection. A package that cannot be
        // listed is reported then, not in idle time.
        try {
            ItemDocumentsShown();
        } catch (const std::exception&) {
        }
    });
}

void TForm1::ScenesEditExit() {
    FDrag = TObjectDrag();
    FLooking = FPanning = false;
    FFlyKeys.clear();
    GLPanel3->hide();
    GLPanel3->setEnabled(false);
    UpdateObjectCommands();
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

// ---- The object list and the selection ----

void TForm1::FillObjectList() {
    lbitemnames->clear();
    if (!WorldState.World) return;
    for (const std::string& name : ObjectNames(*WorldState.World))
        lbitemnames->addItem(QText(name));
    ShowSelectionInList();
}

void TForm1::ShowSelectionInList() {
    UpdateObjectCommands();
    // Entry n is the world's child n + 1: the list follows every change of the world.
    const int row = SelectedIndex() - 1;
    const QSignalBlocker quiet(lbitemnames);
    if (row >= 0 && row < lbitemnames->count()) {
        lbitemnames->setCurrentRow(row);
        lbitemnames->scrollToItem(lbitemnames->item(row));
    } else {
        lbitemnames->setCurrentRow(-1);
        lbitemnames->clearSelection();
    }
}

int TForm1::SelectedIndex() const {
    if (!WorldState.World || WorldState.SubjectName.empty()) return -1;
    const int index = FindObjectById(*WorldState.World, WorldState.SubjectId);
    return index > 0 ? index : -1;
}

void TForm1::SelectObject(int index) {
    const TXMLNode& object = *WorldState.World->ChildAt(index);
    WorldState.SubjectId = StrToIntDef(object.ChildValue("id"), 0);
    WorldState.SubjectName = object.ChildValue("name");
    SetPanel5Height(0);
    PanelToggleRule();
    ShowSelectionInList();
}

void TForm1::lbitemnamesClick() {
    const QListWidgetItem* entry = lbitemnames->currentItem();
    if (!entry || !WorldState.World) return;
    const std::string text = DocText(entry->text());
    const int row = lbitemnames->row(entry);
    Log("selected: " + IntToStr(row), "lbitemnamesclick");
    Log("selected: " + text, "lbitemnamesclick");
    // The entry stands for the object at its place; one whose name is not the object's any
    // more (the list is refilled after every change, so only by mistake) selects by name.
    int index = row + 1;
    if (index >= WorldState.World->ChildCount() ||
        WorldState.World->ChildAt(index)->ChildValue("name") != text)
        index = FindObjectByName(*WorldState.World, text);
    if (index < 0) return;
    SelectObject(index);
    SEMFrameClick();
}

void TForm1::SetPanel5Height(int height) {
    if (height == FPanel5Height) return;
    FPanel5Height = height;
    // The splitter gives the panel the room its tabs need, or more when the author drags it
    // larger; hidden and collapsed both take it away.
    const bool shown = height >= PanelShown;
    if (shown != Panel5->isVisibleTo(SESplitter)) {
        Panel5->setVisible(shown);
        const int wanted = Panel5->sizeHint().height();
        const QList<int> sizes = SESplitter->sizes();
        if (shown && sizes.size() == 2 && sizes[0] + sizes[1] > wanted && sizes[1] < wanted)
            SESplitter->setSizes({std::max(0, sizes[0] + sizes[1] - wanted), wanted});
    }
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
    // A unit object of this kind, for the place it takes.
    TXMLNode shape("object");
    shape.AddNewChild("type", kind.Type);
    const TVec3 at = NewObjectPlace(ShapeBox(shape));
    const int index = InsertPrimitive(*WorldState.World, kind, WorldState.Camera->Position);
    TXMLNode& object = *WorldState.World->ChildAt(index);
    SetObjectPosition(object, at);
    AfterInsertion(index);
    // Selected first: the elements the tabs complete belong to what undo takes back.
    SelectObject(index);
    // Recording it writes the world: the save point of an insertion.
    RecordObjectChange(QString("Insert ") + kind.Type, index, nullptr, CloneNode(object));
    GLPanel3->Redraw();
}

TVec3 TForm1::NewObjectPlace(const TBox& shape) const {
    TVec3 at = InsertionPoint(*WorldState.World, *WorldState.Camera, ViewSize(), shape);
    if (SESnap->isChecked()) at[0] = SnapToGrid(at[0]), at[2] = SnapToGrid(at[2]);
    return at;
}

void TForm1::AfterInsertion(int index) {
    WorldState.DrawOrder.push_back(index);
    // A new primitive has the unit scale: a unit box, for a plane too.
    ItemBounds bounds;
    bounds.SizeX = bounds.SizeY = bounds.SizeZ = 1.0f;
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
    int index = -1;
    if (!entry.empty() && IsMeshEntry(entry)) {
        Log(entry, "selected 3d mesh for insert");
        // The model's box decides where it stands: it is loaded first.
        TXMLNode shape("object");
        shape.AddNewChild("meshname", entry);
        shape.AddNewChild("type", "Mesh3ds");
        if (GLPanel3->ContextReady()) {
            GLPanel3->makeCurrent();
            LoadItemMesh(TElementReader(shape, "3ds", entry));
        }
        const TVec3 at = NewObjectPlace(ShapeBox(shape));
        index = InsertMesh(*WorldState.World, entry, WorldState.Camera->Position);
        SetObjectPosition(*WorldState.World->ChildAt(index), at);
    }
    // The preparation loads the meshes, textures and sounds of all objects.
    GLPanel3->show();
    GLPanel3->Reprepare();
    if (index > 0) {
        SelectObject(index);
        RecordObjectChange("Insert 3DS", index, nullptr,
                           CloneNode(*WorldState.World->ChildAt(index)));
    }
    GLPanel3->Redraw();
}

// ---- Undo ----

void TForm1::RecordObjectChange(const QString& text, int index, std::unique_ptr<TXMLNode> before,
                                std::unique_ptr<TXMLNode> after) {
    // The list follows the change: an entry comes, goes or takes the new name.
    const int row = index - 1;
    if (!before && after) {
        lbitemnames->insertItem(row, QText(after->ChildValue("name")));
    } else if (before && !after) {
        delete lbitemnames->takeItem(row);
    } else if (after && row < lbitemnames->count()) {
        lbitemnames->item(row)->setText(QText(after->ChildValue("name")));
    }
    // The world is written with every change, and the command holds that write: one step
    // on the one stack.
    std::optional<TEntryChange> written;
    {
        TEntryCapture capture;
        SaveWorldDocument();
        if (!capture.Changes.empty()) written = std::move(capture.Changes.back());
    }
    EditUndoStack()->push(new TObjectCommand(
        text, index, std::move(before), std::move(after),
        [this](int at, const TXMLNode* removed, const TXMLNode* inserted) {
            Guarded([&] { ObjectChanged(at, removed, inserted); });
        },
        WorldState.CurrentWorldEntry, std::move(written)));
    RequestProblems();
    ShowSelectionInList();
}

void TForm1::RefreshSceneData() {
    if (!WorldState.World || !GLPanel3->ContextReady()) return;
    GLPanel3->makeCurrent();
    InitTexturesAndObjects();
}

void TForm1::ObjectChanged(int index, const TXMLNode* removed, const TXMLNode* inserted) {
    // The list follows the one object: refilling it would rebuild thousands of rows.
    const int row = index - 1;
    if (removed && row >= 0 && row < lbitemnames->count()) delete lbitemnames->takeItem(row);
    if (inserted && row >= 0 && row <= lbitemnames->count())
        lbitemnames->insertItem(row, QText(inserted->ChildValue("name")));
    WorldChanged(false);
}

void TForm1::WorldChanged(bool refillList) {
    if (!WorldState.World) return;
    RefreshSceneData();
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
    if (refillList)
        FillObjectList();
    else
        ShowSelectionInList();
    GLPanel3->Redraw();
}
