// The scene view's input: the mouse looks around (right button, with W A S D Q E flying),
// pans (middle button), moves forward and back (wheel), and selects and moves objects (left
// button, Shift for up and down); the old walking keys and buttons; and the object commands
// of the Edit tab (frame, delete, duplicate, copy, paste), each change one undo step.
#include "editor/EditorDocs.h"
#include "editor/GLPanel.h"
#include "editor/SceneObjects.h"
#include "editor/ScenePlacement.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "engine/vengineAssets.h"
#include "engine/vengineDocs.h"
#include "interface/gui.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The old keys' steps.
constexpr float WalkStepSize = 0.2f;
constexpr float TurnStepSize = 0.8f;
constexpr float FallStepSize = 0.2f;
// Looking around: degrees per pixel the mouse moves.
constexpr float LookDegreesPerPixel = 0.25f;
// Panning moves the scene with the mouse as a point this far ahead would move.
constexpr double PanDepth = 10.0;
// Units per notch of the wheel.
constexpr double WheelStep = 1.0;
// Flying: units per tick of the timer while a key is held.
constexpr double FlyStepSize = 0.15;
constexpr int FlyInterval = 30; // ms
// A press turns into a move of the object once the mouse has gone this far (pixels), so that
// a click only selects.
constexpr int DragThreshold = 4;
// The clipboard's object is at most this long: anything longer is not one of ours.
constexpr qsizetype ClipboardLimit = 4 << 20;

bool IsFlyKey(int key) {
    return key == Qt::Key_W || key == Qt::Key_A || key == Qt::Key_S || key == Qt::Key_D ||
           key == Qt::Key_Q || key == Qt::Key_E;
}

TVec3 Level(TVec3 v) {
    v[1] = 0;
    const double length = Length(v);
    return length > 1e-9 ? v * (1 / length) : TVec3{1, 0, 0};
}

} // namespace

void TForm1::CreateObjectCommands() {
    const struct {
        QAction** Action;
        const char* Name;
        const char* Caption;
        QKeySequence Keys;
        void (TForm1::*Handler)();
        const char* Tip;
    } commands[] = {
        {&SEMFrame, "SEMFrame", "Frame selection", QKeySequence(Qt::Key_F), &TForm1::SEMFrameClick,
         "Moves the camera to look at the selected object"},
        {&SEMDelete, "SEMDelete", "Delete object", QKeySequence(QKeySequence::Delete),
         &TForm1::SEMDeleteClick, "Removes the selected object from the scene"},
        {&SEMDuplicate, "SEMDuplicate", "Duplicate object", QKeySequence(Qt::CTRL | Qt::Key_D),
         &TForm1::SEMDuplicateClick, "Puts a copy of the selected object beside it"},
        {&SEMCopy, "SEMCopy", "Copy object", QKeySequence(QKeySequence::Copy),
         &TForm1::SEMCopyClick, "Copies the selected object, for this scene or another one"},
        {&SEMPaste, "SEMPaste", "Paste object", QKeySequence(QKeySequence::Paste),
         &TForm1::SEMPasteClick, "Puts the copied object in front of the camera"},
    };
    EditMenu->addSeparator();
    SceneEditMenu->addSeparator();
    for (const auto& c : commands) {
        auto* action = new QAction(c.Caption, this);
        action->setObjectName(c.Name);
        action->setShortcut(c.Keys);
        action->setStatusTip(c.Tip);
        // Only while the author works on the Edit tab: elsewhere the keys are the fields' own.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        TSScenesEdit->addAction(action);
        EditMenu->addAction(action);
        SceneEditMenu->addAction(action);
        connect(action, &QAction::triggered, this, [this, h = c.Handler] { SceneCommand(h); });
        *c.Action = action;
    }
    // Asking the clipboard may wait for the program that owns it: it is asked when it changes,
    // not whenever the selection does.
    const auto clipboardChanged = [this] {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        FClipboardHasObject = mime && mime->hasFormat(ObjectMimeType);
        UpdateObjectCommands();
    };
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, clipboardChanged);
    clipboardChanged();
    FFlyTimer = new QTimer(this);
    FFlyTimer->setObjectName("SEFlyTimer");
    FFlyTimer->setInterval(FlyInterval);
    connect(FFlyTimer, &QTimer::timeout, this, [this] { SceneCommand(&TForm1::FlyStep); });
}

void TForm1::UpdateObjectCommands() {
    const bool shown = GLPanel3->isVisibleTo(this) && WorldState.World;
    const bool selected = shown && SelectedIndex() > 0;
    for (QAction* command : {SEMFrame, SEMDelete, SEMDuplicate, SEMCopy})
        command->setEnabled(selected);
    SEMPaste->setEnabled(shown && FClipboardHasObject);
}

TViewSize TForm1::ViewSize() const {
    const QSize pixels = GLPanel3->PixelSize();
    return {pixels.width(), pixels.height()};
}

// ---- The mouse ----

void TForm1::TrackPointer(QMouseEvent* event) {
    const QPoint at = GLPanel3->PixelPoint(event->position());
    WorldState.Mouse.X = at.x();
    WorldState.Mouse.Y = GLPanel3->PixelSize().height() - at.y();
    WorldState.PickX = WorldState.Mouse.X;
    WorldState.PickY = WorldState.Mouse.Y;
}

void TForm1::GLPanel3MouseMove(QMouseEvent* event) {
    TrackPointer(event);
    if (WorldState.Mouse.Button == 1) InterfacePress();
    const QPointF moved = event->position() - FLastMouse;
    FLastMouse = event->position();
    if (!WorldState.Camera) return;
    TFirstPersonCamera& camera = *WorldState.Camera;
    if (FLooking && (event->buttons() & Qt::RightButton)) {
        LookAround(camera, static_cast<float>(-moved.x()) * LookDegreesPerPixel,
                   static_cast<float>(-moved.y()) * LookDegreesPerPixel);
        GLPanel3->Redraw();
    } else if (FPanning && (event->buttons() & Qt::MiddleButton)) {
        const double perPixel =
            2 * PanDepth * std::tan(camera.ViewVolume().FieldOfView / 2 * 3.14159265358979 / 180) /
            std::max(1, GLPanel3->height());
        MoveEye(camera, ViewRight(camera) * (-moved.x() * perPixel) +
                            ViewUp(camera) * (moved.y() * perPixel));
        GLPanel3->Redraw();
    } else if (FDrag.Pending && (event->buttons() & Qt::LeftButton)) {
        DragTo(event);
    }
}

void TForm1::GLPanel3MouseDown(QMouseEvent* event) {
    // A press without a move before it (a click from another program) still picks where it
    // is.
    TrackPointer(event);
    FLastMouse = event->position();
    GLPanel3->setFocus();
    // The right and middle buttons move the camera; neither selects, and neither leaves a
    // mark that would stop later clicks from selecting.
    if (event->button() == Qt::RightButton) {
        FLooking = true;
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        FPanning = true;
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    SEBWorldToItem->hide();
    for (QWidget* w :
         std::initializer_list<QWidget*>{SEBApply, SEBExposLabel, SEBEyposLabel, SEBEzposLabel})
        w->show();
    InterfacePress();
    WorldState.Mouse.Button = 1;
    if (WorldState.World && WorldState.Camera && GLPanel3->ContextReady()) {
        GLPanel3->makeCurrent();
        PickItem();
    }
    SetPanel5Height(0);
    PanelToggleRule();
    ShowSelectionInList();
    BeginDrag(event);
}

void TForm1::GLPanel3MouseUp(QMouseEvent* event) {
    switch (event->button()) {
    case Qt::RightButton:
        FLooking = false;
        FFlyKeys.clear();
        FFlyTimer->stop();
        return;
    case Qt::MiddleButton:
        FPanning = false;
        return;
    case Qt::LeftButton:
        EndDrag();
        WorldState.Mouse.Button = 0;
        InterfaceRelease();
        return;
    default:
        return;
    }
}

void TForm1::GLPanel3Wheel(QWheelEvent* event) {
    event->accept();
    if (!WorldState.Camera) return;
    const double notches = event->angleDelta().y() / 120.0;
    MoveEye(*WorldState.Camera, ViewForward(*WorldState.Camera) * (notches * WheelStep));
    GLPanel3->Redraw();
}

// ---- Moving the selected object ----

void TForm1::BeginDrag(QMouseEvent* event) {
    FDrag = TObjectDrag();
    // The click has just selected what is under the pointer: only an object moves.
    const int index = SelectedIndex();
    if (index < 0 || !WorldState.Camera || WorldState.SubjectId == 0) return;
    const TXMLNode& object = *WorldState.World->ChildAt(index);
    FDrag.Pending = true;
    FDrag.Index = index;
    FDrag.Pressed = event->position().toPoint();
    FDrag.Vertical = event->modifiers() & Qt::ShiftModifier;
    FDrag.Start = ObjectPosition(object);
    // The point grabbed stays under the pointer while the object moves.
    const QPoint at = GLPanel3->PixelPoint(event->position());
    const TRay ray = PixelRay(*WorldState.Camera, ViewSize(), at.x(), at.y());
    double distance = 0;
    bool top = false;
    FDrag.Grab = RayEntersBox(ray, ObjectBox(object), distance, top)
                     ? ray.Origin + ray.Direction * distance
                     : FDrag.Start;
}

void TForm1::DragTo(QMouseEvent* event) {
    if (!WorldState.World || FDrag.Index >= WorldState.World->ChildCount()) return;
    TXMLNode& object = *WorldState.World->ChildAt(FDrag.Index);
    if (!FDrag.Moving) {
        if ((event->position().toPoint() - FDrag.Pressed).manhattanLength() < DragThreshold) return;
        FDrag.Moving = true;
        FDrag.Before = CloneNode(object);
    }
    const bool vertical = event->modifiers() & Qt::ShiftModifier;
    if (vertical != FDrag.Vertical) {
        // Shift pressed or released while moving: the move goes on from where the object is.
        const TVec3 now = ObjectPosition(object);
        FDrag.Grab = FDrag.Grab + (now - FDrag.Start);
        FDrag.Start = now;
        FDrag.Vertical = vertical;
    }
    const TFirstPersonCamera& camera = *WorldState.Camera;
    const QPoint at = GLPanel3->PixelPoint(event->position());
    const TRay ray = PixelRay(camera, ViewSize(), at.x(), at.y());
    TVec3 position;
    if (!DraggedPosition(ray, FDrag.Start, FDrag.Grab, vertical, ViewForward(camera),
                         camera.ViewVolume().FarDistance, SESnap->isChecked(), position))
        return;
    // Only the coordinates the move changes are written.
    if (vertical) {
        object.SetChildValue("position/y", MovedCoordinateText(position[1]));
    } else {
        object.SetChildValue("position/x", MovedCoordinateText(position[0]));
        object.SetChildValue("position/z", MovedCoordinateText(position[2]));
    }
    SEBExpos->setText(QText(object.ChildValue("position/x")));
    SEBEypos->setText(QText(object.ChildValue("position/y")));
    SEBEzpos->setText(QText(object.ChildValue("position/z")));
    GLPanel3->Redraw();
}

void TForm1::EndDrag() {
    TObjectDrag drag = std::move(FDrag);
    FDrag = TObjectDrag();
    if (!drag.Moving || !drag.Before || !WorldState.World ||
        drag.Index >= WorldState.World->ChildCount())
        return;
    const TXMLNode& object = *WorldState.World->ChildAt(drag.Index);
    // The whole move is one undo step; one that ends where it began is none.
    if (object.ChildValue("position/x") == drag.Before->ChildValue("position/x") &&
        object.ChildValue("position/y") == drag.Before->ChildValue("position/y") &&
        object.ChildValue("position/z") == drag.Before->ChildValue("position/z"))
        return;
    RecordObjectChange("Move", drag.Index, std::move(drag.Before), CloneNode(object));
}

// ---- Keys ----

void TForm1::GLPanel3KeyDown(QKeyEvent* event) {
    if (FLooking && IsFlyKey(event->key())) {
        // The timer moves the camera for as long as the key is held; the system's key
        // repeat adds nothing.
        if (!event->isAutoRepeat() && FFlyKeys.insert(event->key()).second) {
            FlyStep();
            FFlyTimer->start();
        }
        return;
    }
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
    // Straight down and up: the frame's fall step goes along the pitch, which would move a
    // tilted camera sideways.
    case Qt::Key_L:
        if (WorldState.Camera) MoveEye(*WorldState.Camera, {0, -FallStepSize, 0});
        break;
    case Qt::Key_P:
        if (WorldState.Camera) MoveEye(*WorldState.Camera, {0, FallStepSize, 0});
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
    if (FFlyKeys.erase(event->key()) && FFlyKeys.empty()) FFlyTimer->stop();
    WorldState.WalkStep = 0.0f;
    WorldState.TurnStep = 0.0f;
    WorldState.FallStep = 0.0f;
    GLPanel3->Redraw();
}

void TForm1::FlyStep() {
    if (!FLooking || FFlyKeys.empty() || !WorldState.Camera) {
        FFlyTimer->stop();
        return;
    }
    TFirstPersonCamera& camera = *WorldState.Camera;
    const TVec3 forward = ViewForward(camera), right = ViewRight(camera), up{0, 1, 0};
    TVec3 move{};
    for (const int key : FFlyKeys) {
        if (key == Qt::Key_W) move = move + forward;
        if (key == Qt::Key_S) move = move - forward;
        if (key == Qt::Key_D) move = move + right;
        if (key == Qt::Key_A) move = move - right;
        if (key == Qt::Key_E) move = move + up;
        if (key == Qt::Key_Q) move = move - up;
    }
    MoveEye(camera, move * FlyStepSize);
    GLPanel3->Redraw();
}

void TForm1::GLPanel3Click() {
    GLPanel3->setFocus();
}

void TForm1::StepCamera(float walk, float turn) {
    WorldState.WalkStep = walk;
    WorldState.TurnStep = turn;
    // The frame takes the step: it is drawn now, not after the command.
    GLPanel3->DrawNow();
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

// ---- Object commands ----

void TForm1::SEMFrameClick() {
    const int index = SelectedIndex();
    if (index < 0 || !WorldState.Camera) return;
    const TBox box = ObjectBox(*WorldState.World->ChildAt(index));
    // Even a flat or tiny object is framed as something that can be seen.
    const TCameraPose pose =
        FramingPose(*WorldState.Camera, ViewSize(), box.Centre(), std::max(box.Radius(), 0.5));
    WorldState.Camera->Position = pose.Position;
    WorldState.Camera->Rotation = pose.Rotation;
    GLPanel3->Redraw();
}

void TForm1::SEMDeleteClick() {
    const int index = SelectedIndex();
    if (index < 0 || !GLPanel3->isVisible()) return;
    auto before = CloneNode(*WorldState.World->ChildAt(index));
    WorldState.World->DeleteChildAt(index);
    EditorState.SelectedObjectIndex = 0;
    WorldState.SubjectName.clear();
    WorldState.SubjectId = 0;
    RecordObjectChange("Delete", index, std::move(before), nullptr);
    RefreshSceneData();
    FPanel5Toggle = 1;
    SetPanel5Height(1);
    GLPanel3->Redraw();
}

void TForm1::AddNewObject(const QString& text, std::unique_ptr<TXMLNode> object) {
    TXMLNode& world = *WorldState.World;
    const int index = world.AddChild(std::move(object));
    // The copy's textures, model and sound, its bounds and its place in the draw order.
    RefreshSceneData();
    SelectObject(index);
    // A new object is a save point, as an insertion is: recording it writes the world.
    RecordObjectChange(text, index, nullptr, CloneNode(*world.ChildAt(index)));
    GLPanel3->Redraw();
}

void TForm1::SEMDuplicateClick() {
    const int index = SelectedIndex();
    if (index < 0 || !WorldState.Camera || !GLPanel3->isVisible()) return;
    const TXMLNode& object = *WorldState.World->ChildAt(index);
    std::unique_ptr<TXMLNode> copy = CopyOfObject(object, *WorldState.World, false);
    // Beside the original, to its right as the camera sees it, so that both show.
    const TVec3 right = Level(ViewRight(*WorldState.Camera));
    const TVec3 size = ObjectBox(object).Size();
    const double width = std::fabs(right[0]) * size[0] + std::fabs(right[2]) * size[2];
    TVec3 at = ObjectPosition(object) + right * (width + GridStep);
    if (SESnap->isChecked()) at[0] = SnapToGrid(at[0]), at[2] = SnapToGrid(at[2]);
    SetObjectPosition(*copy, at);
    AddNewObject("Duplicate", std::move(copy));
}

void TForm1::SEMCopyClick() {
    const int index = SelectedIndex();
    if (index < 0 || !GLPanel3->isVisible()) return;
    const std::string text = ObjectClipboardText(*WorldState.World->ChildAt(index));
    auto* mime = new QMimeData;
    mime->setData(ObjectMimeType, QByteArray::fromStdString(text));
    mime->setText(QText(text));
    QApplication::clipboard()->setMimeData(mime);
}

void TForm1::SEMPasteClick() {
    if (!WorldState.World || !WorldState.Camera || !GLPanel3->isVisible()) return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(ObjectMimeType)) return;
    const QByteArray bytes = mime->data(ObjectMimeType);
    if (bytes.size() > ClipboardLimit) return;
    const std::unique_ptr<TXMLNode> object = ObjectFromClipboardText(bytes.toStdString());
    if (!object) return;
    std::unique_ptr<TXMLNode> copy = CopyOfObject(*object, *WorldState.World, true);
    // A model's box decides where it stands: it is loaded first.
    if (copy->ChildValue("type") == "Mesh3ds" && copy->FindChild("meshname") &&
        GLPanel3->ContextReady()) {
        GLPanel3->makeCurrent();
        LoadItemMesh(TElementReader(*copy, "3ds", copy->ChildValue("meshname")));
    }
    SetObjectPosition(*copy, NewObjectPlace(ShapeBox(*copy)));
    AddNewObject("Paste", std::move(copy));
}
