// Changing scene during a game: an event asks for it, the next frame carries it out.
#include "engine/vengine.h"

#include "engine/vengineAssets.h"
#include "engine/vengineDocs.h"
#include "log/Logger.h"
#include "logic/vlogic.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include "render/GLSubset.h"
#include <set>

// The texture objects of the current world's items; the next world makes its own.
void DeleteWorldTextures() {
    std::set<GLuint> ids;
    for (const auto& item : WorldState.World->Children()) {
        int32_t id = 0;
        if (TryStrToInt(item->ChildValue("texture/bitmapid"), id) && id > 0)
            ids.insert(static_cast<GLuint>(id));
    }
    for (GLuint id : ids) glDeleteTextures(1, &id);
}

void RunSceneStartEvent(const char* source) {
    const TElementReader scenes(*WorldState.Scenes, "xml", "scenes.xml");
    const TElementReader scene(*WorldState.Scenes->ChildAt(WorldState.CurrentScene), scenes,
                               WorldState.CurrentScene);
    WorldState.EventNumber = scene.Int("onstartevent");
    // The start event runs without a picked item.
    WorldState.CurrentItemNumber = 1;
    RunEvent();
    WorldState.MessageText = WorldState.ResultText;
    if (WorldState.EventNumber > 0)
        Log("start event " + std::to_string(WorldState.EventNumber) + ": " + WorldState.ResultText,
            source);
}

void ChangeScenePending() {
    if (WorldState.SceneChange.PendingScene.empty() || !WorldState.World) return;
    const std::string id = WorldState.SceneChange.PendingScene;
    WorldState.SceneChange.PendingScene.clear();
    Log("goto scene " + id, "ChangeScene");

    // The scene left: nothing of it stays on screen or in the ears; its world is kept.
    CloseDialog();
    CloseVerbMenu();
    FreeSounds();
    WorldState.DialogSound.reset();
    DeleteWorldTextures();
    WorldState.SceneChange.LeftWorlds[LowerCase(WorldState.CurrentWorldEntry)] =
        std::move(WorldState.WorldDocument);
    WorldState.World = nullptr;

    LoadScene(id);
    InitTexturesAndObjects();
    if (!WorldState.LightDefined) WorldState.LightPosition = {100.0f, 100.0f, 100.0f, 0.0f};
    TFirstPersonCamera& camera = *WorldState.Camera;
    camera.Position = {WorldState.PlayerStart.X, WorldState.PlayerStart.Y, WorldState.PlayerStart.Z,
                       0.0f};
    camera.Rotation = TCameraRotation();
    camera.Apply();
    WorldState.OnWalkable = false;
    // The new scene's items are new to the selection path too.
    WorldState.PickWarmUpPending = true;
    StartSceneMusic();
    RunSceneStartEvent("ChangeScene");
    if (WorldState.SceneStarted) WorldState.SceneStarted();
}
