// The game's start, one frame, and mouse selection.
#include "engine/vengine.h"

#include "engine/vengineDocs.h"
#include "interface/gui.h"
#include "log/Logger.h"
#include "logic/ItemDocuments.h"
#include "logic/vlogic.h"
#include "xml/xml.h"

#include "render/GLSubset.h"
#include <algorithm>
#include <array>

namespace {

void SwapGameBuffers() {
    if (WorldState.SwapBuffers) WorldState.SwapBuffers();
}

void SetLightPosition() {
    glLightfv(GL_LIGHT0, GL_POSITION, WorldState.LightPosition.data());
}

void SetLight(GLenum which, float r, float g, float b, float a) {
    const GLfloat value[4] = {r, g, b, a};
    glLightfv(GL_LIGHT0, which, value);
}

// The nearest hit: the smallest minimum depth, compared as unsigned words; on equal depth
// the later record wins. Each record is four words: name count (1), minimum depth, maximum
// depth, name. Returns false without hits.
bool NearestHit(uint32_t& name) {
    // A negative count means the buffer overflowed; the records that fit are still there.
    constexpr int MaxRecords = SelectBufferSize / 4;
    const int hits =
        WorldState.HitCount < 0 ? MaxRecords : std::min(WorldState.HitCount, MaxRecords);
    bool found = false;
    uint32_t best = 0;
    for (int i = 0; i < hits; ++i) {
        const uint32_t* record = &WorldState.SelectBuffer[static_cast<size_t>(i) * 4];
        if (!found || record[1] <= best) {
            best = record[1];
            name = record[3];
            found = true;
        }
    }
    return found;
}

// The GL's selection path costs tens of milliseconds the first time it draws the scene's
// items in the state a frame leaves behind (the software rasteriser compiles its code for
// them then). The player pays that right after the first frame, before it reads any input,
// not on the first click: a pick at the middle of the picture whose hits are thrown away.
// Sounds, animations, the texts and the GL state the frame left stay as they were.
void WarmUpPicking() {
    const std::string status = WorldState.StatusText;
    const std::string drawnText = WorldState.ObjectsDrawnText;
    const int32_t pickX = WorldState.PickX, pickY = WorldState.PickY;
    GLint frontFace = GL_CW;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    std::array<GLuint, SelectBufferSize> buffer{};
    WorldState.PickWarmUp = true;
    WorldState.PickX = WorldState.Viewport.X + WorldState.Viewport.Width / 2;
    WorldState.PickY = WorldState.Viewport.Y + WorldState.Viewport.Height / 2;
    // Twice: measured with llvmpipe, a click after one such pass still paid most of the cost
    // in some scenes; after two it never did.
    for (int pass = 0; pass < 2; ++pass) {
        glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
        glRenderMode(GL_SELECT);
        // As a click does: a clear in selection mode takes a path of its own.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glInitNames();
        glPushName(1);
        WorldState.Selecting = true;
        try {
            WorldState.Camera->Apply();
            DrawScene();
        } catch (...) {
            // The frame just drawn read the same items; a click reports what is wrong.
        }
        glRenderMode(GL_RENDER);
        WorldState.Selecting = false;
    }
    WorldState.PickWarmUp = false;
    WorldState.PickX = pickX;
    WorldState.PickY = pickY;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFrontFace(static_cast<GLenum>(frontFace));
    WorldState.StatusText = status;
    WorldState.ObjectsDrawnText = drawnText;
}

// Clears the picture with the clear colour and the bars around it with black.
void ClearPicture() {
    const TPixelRect& v = WorldState.Viewport;
    if (v == TPixelRect{0, 0, WorldState.DrawableWidth, WorldState.DrawableHeight}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.X, v.Y, v.Width, v.Height);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

void SetScreenSize(int32_t width, int32_t height) {
    WorldState.DrawableWidth = std::max(width, 1);
    WorldState.DrawableHeight = std::max(height, 1);
    WorldState.Viewport = FitViewport(width, height);
    WorldState.ScreenWidth = WorldState.Viewport.Width;
    WorldState.ScreenHeight = WorldState.Viewport.Height;
    if (!WorldState.Camera) return;
    TViewVolume& volume = WorldState.Camera->ViewVolume();
    volume.ViewportX = WorldState.Viewport.X;
    volume.ViewportY = WorldState.Viewport.Y;
    volume.ViewportWidth = WorldState.Viewport.Width;
    volume.ViewportHeight = WorldState.Viewport.Height;
}

void StartGame() {
    WorldState.Selecting = false;
    glClearColor(1.0f, 1.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    WorldState.StatusText = "LOADING PLEASE WAIT...";
    if (WorldState.Gui.MainMenu.Shown) WorldState.InterfaceOn = true;
    if (WorldState.InterfaceOn) {
        BuildInterface();
        BuildVerbMenu();
    }

    // The loading screen: one frame with the overlay on the clear colour.
    ClearPicture();
    DrawInterface();
    SwapGameBuffers();

    glClearColor(0.0f, 0.0f, 0.5f, 0.0f);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    InitTexturesAndObjects();
    Log("inittexturesandobjects finished", "vengine");

    WorldState.Frustum = std::make_unique<TFrustum>();
    CloseMainMenu();

    SetLight(GL_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
    SetLight(GL_SPECULAR, 1.0f, 1.0f, 1.0f, 1.0f);
    SetLight(GL_AMBIENT, 0.2f, 0.2f, 0.2f, 1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    if (!WorldState.LightDefined) WorldState.LightPosition = {100.0f, 100.0f, 100.0f, 0.0f};

    WorldState.Camera = std::make_unique<TFirstPersonCamera>();
    TViewVolume& volume = WorldState.Camera->ViewVolume();
    volume.ViewportWidth = WorldState.ScreenWidth;
    volume.ViewportHeight = WorldState.ScreenHeight;
    if (!WorldState.EditorViewMode) {
        volume.ViewportX = WorldState.Viewport.X;
        volume.ViewportY = WorldState.Viewport.Y;
    }
    volume.NearDistance = 1.0;
    volume.FarDistance = 175.0;
    WorldState.Camera->Position = {WorldState.PlayerStart.X, WorldState.PlayerStart.Y,
                                   WorldState.PlayerStart.Z, 0.0f};
    WorldState.Camera->Apply();
    SetLightPosition();

    WorldState.MessageText.clear();
    WorldState.ObjectsDrawnText = "? Objects drawn.";
    BuildCircleTable();
    WorldState.PickWarmUpPending = !WorldState.EditorViewMode;

    if (!WorldState.EditorViewMode) {
        // Collisions and clicks find item documents from the first frame on.
        if (WorldState.Package) GameItemDocuments().Prepare(*WorldState.Package);
        StartSceneMusic();
        RunSceneStartEvent("StartGame");
    }
}

void DrawFrame() {
    if (!WorldState.EditorViewMode) {
        ChangeScenePending();
        UpdateMusic();
    }
    TFirstPersonCamera& camera = *WorldState.Camera;
    ClearPicture();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    SetLightPosition();

    if (WorldState.LevelView) {
        camera.Rotation.Pitch = 0.0f;
        WorldState.LevelView = false;
    }
    WorldState.PreviousPosition = camera.Position;
    WorldState.PreviousRotation = camera.Rotation;

    // While the game is paused nothing moves: no step, no fall, no collision.
    const bool paused = !WorldState.EditorViewMode && GamePaused();
    if (!paused) {
        camera.Pitch(WorldState.PitchStep);
        camera.Turn(WorldState.TurnStep);
        camera.Walk(WorldState.WalkStep);
        camera.SidestepPlus(WorldState.StrafeStepPlus);
        camera.SidestepMinus(WorldState.StrafeStepMinus);
    }
    camera.Apply();

    if (WorldState.EditorViewMode) {
        // The editor's view flies: the fall step is its vertical move along the pitch.
        camera.Fly(WorldState.FallStep);
        WorldState.FallStep = 0.0f;
    } else if (!paused) {
        CheckCollisions();
        if (WorldState.OnWalkable) {
            camera.Position.Y = camera.Position.Y + WorldState.FallStep - 0.0001f;
            camera.Apply();
        } else {
            WorldState.FallStep = 0.1f;
        }
    }

    DrawScene();

    // Falling alone keeps the verb menu open; walking or turning closes it.
    if (camera.Position.X != WorldState.PreviousPosition.X ||
        camera.Position.Z != WorldState.PreviousPosition.Z ||
        !(camera.Rotation == WorldState.PreviousRotation))
        CloseVerbMenu();

    if (!WorldState.EditorViewMode) {
        DrawInterface();
        SwapGameBuffers();
    }
    if (WorldState.PickWarmUpPending) {
        WorldState.PickWarmUpPending = false;
        WarmUpPicking();
    }
}

void PickItem() {
    if (WorldState.Gui.VerbMenu.Shown || WorldState.Gui.MainMenu.Shown || GamePaused() ||
        WorldState.Gui.SlotWindow.Shown)
        return;
    // While the player talks, the world waits.
    if (WorldState.OpenDialog.Number != 0) return;
    WorldState.HitCount = 0;
    WorldState.SelectBuffer[0] = 0;
    WorldState.Selecting = true;
    glSelectBuffer(SelectBufferSize, WorldState.SelectBuffer.data());
    glRenderMode(GL_SELECT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glInitNames();
    glPushName(1);

    WorldState.PickX = WorldState.Mouse.X;
    WorldState.PickY = WorldState.Mouse.Y;
    // The player's pointer is in logical units; selection looks at drawable pixels.
    if (!WorldState.EditorViewMode)
        LogicalToPixel(WorldState.Viewport, WorldState.Mouse.X, WorldState.Mouse.Y,
                       WorldState.PickX, WorldState.PickY);
    try {
        WorldState.Camera->Apply();
        DrawScene();
    } catch (...) {
        glRenderMode(GL_RENDER);
        WorldState.Selecting = false;
        throw;
    }
    WorldState.HitCount = glRenderMode(GL_RENDER);
    WorldState.Selecting = false;
    WorldState.MessageText.clear();
    WorldState.SubjectName.clear();
    WorldState.SubjectId = 0;

    uint32_t name = 0;
    if (!NearestHit(name)) return;
    TXMLNode& world = *WorldState.World;
    for (int i = 0; i < world.ChildCount(); ++i) {
        if (static_cast<uint32_t>(RequireId(ItemRecord(i), i)) != name) continue;
        WorldState.PickedItemName = WorldItem(i).Text("name");
        WorldState.SubjectName = WorldState.PickedItemName;
        WorldState.SubjectId = static_cast<int32_t>(name);
        Log("picked " + WorldState.SubjectName + " (id " + std::to_string(WorldState.SubjectId) +
                ")",
            "PickItem");
        if (!WorldState.EditorViewMode) {
            DisableVerbButtons();
            LoadItemEvents();
            if (!WorldState.Gui.VerbMenu.Shown && !WorldState.Gui.MainMenu.Shown) {
                OpenVerbMenu(WorldState.Mouse.X,
                             WorldState.WindowHeight + VerbMenuOffset - WorldState.Mouse.Y);
            }
        }
        return;
    }
}
