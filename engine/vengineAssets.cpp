// The items' textures, meshes and sounds: loaded once per scene, used every frame, released
// by FreeGame.
#include "engine/vengineAssets.h"

#include "assets/Textures.h"
#include "assets/gl3ds.h"
#include "assets/vrender.h"
#include "engine/vengine.h"
#include "engine/vengineDocs.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "sound/sound.h"

namespace {

// The extension with its dot, as an entry name shows it ("wall.BMP" -> ".BMP").
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Reads a package entry; false, with a log line, when the package has no such entry.
bool ReadAsset(const std::string& folder, const std::string& name, TMemoryStream& content,
               const TElementReader& item) {
    if (WorldState.Package->ReadEntry(folder, name, content) >= 0) {
        content.SetPosition(0);
        return true;
    }
    Log("entry \"" + folder + "/" + name + "\" named by " + item.ElementLabel() + " is missing",
        "init");
    return false;
}

} // namespace

int32_t LoadItemTexture(const TElementReader& item) {
    const std::string bitmap = item.Text("texture/bitmap");
    TMemoryStream content;
    if (!ReadAsset("textures", bitmap, content, item)) return 0;
    uint32_t id = 0;
    LoadTexture(Extension(bitmap), content, id, bitmap);
    // The reader has said why; this line says which entry and who named it.
    if (id == 0)
        Log("texture \"textures/" + bitmap + "\" named by " + item.ElementLabel() +
                " cannot be shown: the item is drawn untextured",
            "init");
    return static_cast<int32_t>(id);
}

void LoadItemMesh(const TElementReader& item) {
    const std::string name = item.Text("meshname");
    for (const TCachedMesh& cached : WorldState.Meshes)
        if (SameEntryName(cached.Name, name)) return;
    TCachedMesh& cached = WorldState.Meshes.emplace_back(TCachedMesh{name, nullptr});
    TMemoryStream content;
    if (!ReadAsset("3ds", name, content, item)) return;
    auto model = std::make_unique<TAll3DSMesh>();
    model->Format = TAll3DSMesh::FormatOf(name);
    try {
        model->LoadModel(content);
    } catch (const EDamagedData& e) {
        // A damaged model leaves its items out of the picture and out of the way; the game
        // goes on.
        Log("mesh \"" + name + "\" not loaded: " + e.what(), "init");
        return;
    }
    model->Name = name;
    PreloadMaterials(*model, *WorldState.Package);
    cached.Model = std::move(model);
}

TAll3DSMesh* CachedMesh(const std::string& meshName) {
    for (const TCachedMesh& cached : WorldState.Meshes)
        if (SameEntryName(cached.Name, meshName)) return cached.Model.get();
    return nullptr;
}

bool MeshExtents(const std::string& meshName, float sizes[3]) {
    const TAll3DSMesh* model = CachedMesh(meshName);
    for (int k = 0; k < 3; ++k) sizes[k] = model ? model->BoxMax[k] - model->BoxMin[k] : 0.0f;
    return model != nullptr;
}

void DrawItemMesh(const std::string& meshName, bool advance) {
    TAll3DSMesh* model = CachedMesh(meshName);
    if (!model) return;
    // A paused game's models hold still.
    if (advance && !WorldState.PickWarmUp && !GamePaused()) model->AdvanceAnimation();
    model->DrawModel();
}

void LoadItemSound(const TElementReader& item) {
    const std::string name = item.Text("sound/name");
    if (FindSound(WorldState.Sounds, name)) return;
    Log("load soundfx", "init");
    Log("name" + name, "init");
    TMemoryStream content;
    if (!ReadAsset("soundfx", name, content, item)) return;
    Log("create soundfx alobject", "init");
    std::unique_ptr<TAlObject> sound;
    try {
        sound = std::make_unique<TAlObject>();
    } catch (const ESoundError& e) {
        // The device has no source left: this item stays silent and the game goes on.
        Log("soundfx \"" + name + "\" left silent: " + e.what() + " (no more sound sources)",
            "init");
        return;
    }
    Log("load soundfx into alobject", "init");
    try {
        sound->LoadFromStream(content);
    } catch (const EDamagedData& e) {
        // A damaged sound leaves its item silent; the game goes on.
        Log("soundfx \"" + name + "\" not loaded: " + e.what(), "init");
        return;
    }
    sound->Position = {item.Float("position/x"), item.Float("position/y"),
                       item.Float("position/z")};
    sound->Looping = 1;
    Log("set soundfx name", "init");
    sound->Name = name;
    Log("add soundfx to list", "init");
    WorldState.Sounds.push_back(std::move(sound));
}

void FollowItemSound(const TItemRecord& item, int index) {
    // An item whose sound did not load has no object and stays silent.
    TAlObject* sound = FindSound(WorldState.Sounds, item.SoundName);
    if (!sound) return;
    const TSoundState playing = RequireSoundState(item, index);
    if (playing == TSoundState::Playing && !sound->Playing())
        sound->Play();
    else if (playing == TSoundState::Stopped && sound->Playing())
        sound->Stop();
}

void PlaceSoundListener() {
    if (!WorldState.Camera) return;
    const TCameraPosition& eye = WorldState.Camera->Position;
    PlaceListener(eye.X, eye.Y, eye.Z);
}

void FreeSounds() {
    WorldState.Sounds.clear();
}

void FreeMeshes() {
    WorldState.Meshes.clear();
}
