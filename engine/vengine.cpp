#include "engine/vengine.h"

#include "engine/vengineAssets.h"
#include "engine/vengineDocs.h"
#include "engine/vengineItems.h"
#include "logic/ItemDocuments.h"
#include "logic/constevents.h"
#include "package/DataFile.h"
#include "sound/sound.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <filesystem>

TWorldState WorldState;

TWorldState::TWorldState() = default;
TWorldState::~TWorldState() = default;
TWorldState& TWorldState::operator=(TWorldState&&) noexcept = default;

void ResetWorldState() {
    WorldState = TWorldState();
    // The verb menu writes the selected entry's name into the shared verb names.
    ResetVerbNames();
}

namespace {

// Every value drawing, picking and the scene start read from an item, read once here so that
// a damaged world stops the game at once with a clear message instead of in the middle of
// play.
// Whether the item's record, which the first frame needs anyway, shows every value below
// read and converted. Items with something missing or out of range go through the document
// reader, which raises the message for the first fault.
bool RecordIsWhole(int index) {
    const TItemRecord& r = ItemRecord(index);
    if (!r.HasType || !r.IdOk || !r.PositionOk || !InFloatRange(r.Position)) return false;
    if (r.Type != TItemType::Light && !r.Node->FindChild("name")) return false;
    if (r.HasRotate && !(r.RotateOk && InFloatRange(r.Rotate))) return false;
    if (r.HasScale && !(r.ScaleOk && InFloatRange(r.Scale))) return false;
    if (r.HasColor && !r.ColorOk) return false;
    if (r.HasTexture && !(r.Node->FindPath("texture/bitmap") && r.TextureScaleOk &&
                          InFloatRange(r.TextureScale)))
        return false;
    if (r.HasSound && r.Sound == TSoundState::Missing) return false;
    return r.Type != TItemType::Mesh || r.HasMeshName;
}

void CheckWorldItems() {
    TXMLNode& world = *WorldState.World;
    for (int i = 0; i < world.ChildCount(); ++i) {
        if (RecordIsWhole(i)) continue;
        const TElementReader item = WorldItem(i);
        const std::string type = item.Text("type");
        item.Int("id");
        if (type != "light") item.Text("name");
        for (const char* axis : {"position/x", "position/y", "position/z"}) item.Float(axis);
        for (const char* group : {"rotate", "scale"}) {
            if (!item.Has(group)) continue;
            for (const char* axis : {"/x", "/y", "/z"}) item.Float(std::string(group) + axis);
        }
        if (item.Has("color")) {
            for (const char* part : {"ambient", "diffuse", "specular", "emission"}) {
                for (const char* channel : {"/red", "/green", "/blue"})
                    item.Int(std::string("color/") + part + channel);
            }
            item.Int("color/diffuse/alpha");
            item.Int("color/shininess");
        }
        if (item.Has("texture")) {
            item.Text("texture/bitmap");
            float ignored = 0.0f;
            for (const char* axis : {"texture/scale/x", "texture/scale/y", "texture/scale/z"})
                item.FloatIf(axis, ignored);
        }
        std::string sound;
        if (item.TextIf("sound/name", sound) && sound != "none.wav") item.Text("sound/playing");
        if (type == "Mesh3ds") item.Text("meshname");
    }
}

} // namespace

std::unique_ptr<TXMLNode> ReadDocument(const std::string& folder, const std::string& entry,
                                       const std::string& topName, TXMLNode*& top,
                                       const std::string& namedBy) {
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    TMemoryStream text;
    if (WorldState.Package->ReadEntry(folder, entry, text) < 0)
        RaiseEntryError(folder, entry,
                        namedBy.empty() ? "is missing" : "is missing (" + namedBy + ")");
    std::unique_ptr<TXMLNode> root;
    try {
        root = TXMLStringReader(text.AsString()).Parse();
    } catch (const EVrwError& e) {
        RaiseEntryError(folder, entry, e.what());
    }
    top = root->FindChild(topName);
    if (!top) RaiseEntryError(folder, entry, "element \"" + topName + "\" is missing");
    return root;
}

std::string GameTitle(const TXMLNode& game, const std::string& packageFile) {
    const auto firstLine = [](const std::string& text) {
        const size_t start = text.find_first_not_of(" \t\r\n");
        if (start == std::string::npos) return std::string();
        const size_t end = text.find_first_of("\r\n", start);
        const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        return line.substr(0, line.find_last_not_of(" \t") + 1);
    };
    if (std::string title = firstLine(game.ChildValue("title")); !title.empty()) return title;
    if (std::string line = firstLine(game.ChildValue("description")); !line.empty()) return line;
    return std::filesystem::path(packageFile).stem().string();
}

void LoadGame() {
    WorldState.Bounds.clear();
    WorldState.PickedItemName = "nothing";
    // The store would create a missing file, and the player never writes.
    if (!std::filesystem::is_regular_file(WorldState.PackageFileName))
        throw EGameDataError("Package \"" + WorldState.PackageFileName + "\" does not exist.");
    WorldState.Package = std::make_unique<TDataFile>(WorldState.PackageFileName);
    // Item documents are parsed on a worker while the scene loads.
    if (!WorldState.EditorViewMode) GameItemDocuments().ReadAhead(WorldState.PackageFileName);
    WorldState.GameDocument = ReadDocument("xml", "game.xml", "game", WorldState.Game);
    const TElementReader game(*WorldState.Game, "xml", "game.xml");
    WorldState.StartSceneId = game.Text("startscene");
    WorldState.GameDescription = game.Text("description");
    WorldState.GameTitle = GameTitle(*WorldState.Game, WorldState.PackageFileName);
    WorldState.ScenesDocument = ReadDocument("xml", "scenes.xml", "scenes", WorldState.Scenes);
    WorldState.Inventory = std::make_unique<TXMLNode>("Inventory");
    OpenSoundDevice();
}

void LoadScene(const std::string& sceneId) {
    const TElementReader scenes(*WorldState.Scenes, "xml", "scenes.xml");
    bool found = false;
    for (int i = 0; i < WorldState.Scenes->ChildCount() && !found; ++i) {
        const TElementReader scene(*WorldState.Scenes->ChildAt(i), scenes, i);
        if (scene.Text("id") != sceneId) continue;
        found = true;
        WorldState.CurrentWorldEntry = scene.Text("world");
        WorldState.CurrentScene = i;
        WorldState.PlayerStart = {scene.Float("player/position/x"),
                                  scene.Float("player/position/y"),
                                  scene.Float("player/position/z")};
        scene.Int("onstartevent");
    }
    // The editor may ask again for a scene that is gone and keep the one it has; the player
    // has none to keep.
    if (!found && WorldState.CurrentScene < 0) {
        const bool start = sceneId == WorldState.StartSceneId;
        scenes.Fail("", std::string("has no scene with the id \"") + sceneId + "\"" +
                            (start ? " (the game's startscene)" : ""));
    }

    WorldState.World = nullptr;
    WorldState.WorldDocument.reset();
    const TElementReader scene(*WorldState.Scenes->ChildAt(WorldState.CurrentScene), scenes,
                               WorldState.CurrentScene);
    // A world the player has been in comes back as the player left it.
    auto& leftWorlds = WorldState.SceneChange.LeftWorlds;
    const auto left = leftWorlds.find(LowerCase(WorldState.CurrentWorldEntry));
    if (left != leftWorlds.end()) {
        WorldState.WorldDocument = std::move(left->second);
        leftWorlds.erase(left);
        WorldState.World = WorldState.WorldDocument->FindChild("world");
    } else {
        WorldState.WorldDocument =
            ReadDocument("worlds", WorldState.CurrentWorldEntry, "world", WorldState.World,
                         "named by element \"" + scene.ElementLabel("world") + "\" of \"" +
                             scene.EntryLabel() + "\"");
    }
    CheckWorldItems();
    WorldState.DrawOrder.assign(static_cast<size_t>(WorldState.World->ChildCount()), 0);
    WorldState.FallStep = 0.1f;
}

void FreeGame() {
    WorldState.Bounds.clear();
    WorldState.Contacts.clear();
    WorldState.DrawOrder.clear();
    FreeSounds();
    // Every sound object goes before the device it plays on.
    WorldState.DialogSound.reset();
    WorldState.Music.Clear();
    CloseSoundDevice();
    FreeMeshes();
    WorldState.World = nullptr;
    WorldState.WorldDocument.reset();
    WorldState.SceneChange = TSceneChangeState();
    WorldState.Scenes = nullptr;
    WorldState.ScenesDocument.reset();
    WorldState.Game = nullptr;
    WorldState.GameDocument.reset();
    WorldState.Package.reset();
    GameItemDocuments().Clear();
    WorldState.Frustum.reset();
}
