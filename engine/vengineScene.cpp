// Scene set-up: the draw order, the items' bounds, the light, and the items' textures,
// meshes and sounds, once per scene load.
#include "engine/vengine.h"

#include "assets/Textures.h"
#include "engine/vengineAssets.h"
#include "engine/vengineDocs.h"
#include "engine/vengineItems.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include <algorithm>
#include <unordered_map>

namespace {

bool IsTransparent(const TElementReader& item) {
    const TXMLNode* alpha = item.Find("color/diffuse/alpha");
    return item.Has("color") && (!alpha || alpha->Value != "255");
}

// Opaque items first in document order, then the transparent ones in reverse document
// order, so that blending sees what lies behind them already drawn.
void BuildDrawOrder() {
    const int count = WorldState.World->ChildCount();
    WorldState.DrawOrder.assign(static_cast<size_t>(count), 0);
    int front = 0;
    int back = count - 1;
    for (int i = 0; i < count; ++i) {
        if (IsTransparent(WorldItem(i)))
            WorldState.DrawOrder[static_cast<size_t>(back--)] = i;
        else
            WorldState.DrawOrder[static_cast<size_t>(front++)] = i;
    }
}

// The scale as written (zero and negative components included); false without one.
bool ReadScale(const TElementReader& item, float scale[3]) {
    if (!item.Has("scale")) return false;
    scale[0] = item.Float("scale/x");
    scale[1] = item.Float("scale/y");
    scale[2] = item.Float("scale/z");
    return true;
}

// What the scene set-up needs of an item's record.
struct TItemFacts {
    bool HasType = false;
    TItemType Type = TItemType::Other;
    bool HasScale = false;
    bool ScaleRead = false; // the scale converted and is in range
    std::array<float, 3> Scale{};
    bool HasTexture = false;
    bool HasSound = false;
};

std::vector<TItemFacts> ItemFacts() {
    std::vector<TItemFacts> facts(static_cast<size_t>(WorldState.World->ChildCount()));
    for (size_t i = 0; i < facts.size(); ++i) {
        const TItemRecord& r = ItemRecord(static_cast<int>(i));
        TItemFacts& f = facts[i];
        f.HasType = r.HasType;
        f.Type = r.Type;
        f.HasScale = r.HasScale;
        f.ScaleRead = r.ScaleOk && InFloatRange(r.Scale);
        f.Scale = r.Scale;
        f.HasTexture = r.HasTexture;
        f.HasSound = r.HasSound;
    }
    return facts;
}

// The scale from the record where it was read whole, else from the document, which raises.
ItemBounds PrimitiveBounds(const TElementReader& item, const TItemFacts& fact, bool plane) {
    ItemBounds b;
    float scale[3] = {0.0f, 0.0f, 0.0f};
    bool scaled = false;
    if (fact.HasScale && fact.ScaleRead) {
        std::copy(fact.Scale.begin(), fact.Scale.end(), scale);
        scaled = true;
    } else {
        scaled = ReadScale(item, scale);
    }
    if (scaled) {
        b.Radius = std::max({1.0f, scale[0], scale[1], scale[2]});
        b.SizeX = scale[0];
        b.SizeY = scale[1];
        b.SizeZ = scale[2];
    }
    if (b.SizeX <= 0.0f) b.SizeX = 1.0f;
    if (b.SizeY <= 0.0f) b.SizeY = 1.0f;
    // A plane is thin, not a unit cube.
    if (b.SizeZ <= 0.0f) b.SizeZ = plane ? 0.01f : 1.0f;
    return b;
}

ItemBounds MeshBounds(const TElementReader& item) {
    ItemBounds b;
    LoadItemMesh(item);
    float sizes[3] = {0.0f, 0.0f, 0.0f};
    MeshExtents(item.Text("meshname"), sizes);
    float scale[3] = {1.0f, 1.0f, 1.0f};
    ReadScale(item, scale);
    for (float& s : scale) {
        if (s == 0.0f) s = 1.0f;
    }
    b.SizeX = sizes[0] * scale[0];
    b.SizeY = sizes[1] * scale[1];
    b.SizeZ = sizes[2] * scale[2];
    b.Radius = std::max({1.0f, b.SizeX, b.SizeY, b.SizeZ});
    return b;
}

} // namespace

void InitTexturesAndObjects() {
    WorldState.Bounds.clear();
    WorldState.Contacts.clear();
    StartTextureBudget();
    // The light is the world's own: a world without one falls back to the default light, not
    // to the light of the world prepared before it.
    WorldState.LightDefined = false;
    BuildDrawOrder();
    // Items that name the same image share its texture object: an image is read, decoded and
    // uploaded once per scene however many items show it. Entry names match without regard
    // to letter case, as the package matches them.
    std::unordered_map<std::string, int32_t> textures;
    TXMLNode& world = *WorldState.World;
    // What the items' records say, taken before the loop writes texture ids into the world.
    const std::vector<TItemFacts> facts = ItemFacts();
    for (int i = 0; i < world.ChildCount(); ++i) {
        WorldState.CurrentItem = i;
        const TElementReader item = WorldItem(i);
        const TItemFacts& fact = facts[static_cast<size_t>(i)];
        if (!fact.HasType) item.Text("type");
        const TItemType type = fact.Type;
        WorldState.TextureScale = {1.0f, 1.0f, 1.0f};

        ItemBounds bounds;
        if (type == TItemType::Plane)
            bounds = PrimitiveBounds(item, fact, true);
        else if (type == TItemType::Cube || type == TItemType::Pyramid ||
                 type == TItemType::Cylinder || type == TItemType::Trigger)
            bounds = PrimitiveBounds(item, fact, false);
        else if (type == TItemType::Mesh)
            bounds = MeshBounds(item);
        WorldState.Bounds.push_back(bounds);

        if (type == TItemType::Light) {
            // The last light wins; w = 0 makes it a directional light shining from there.
            WorldState.LightPosition = {item.Float("position/x"), item.Float("position/y"),
                                        item.Float("position/z"), 0.0f};
            WorldState.LightDefined = true;
        }
        // A stored id is never trusted.
        if (type != TItemType::Mesh && fact.HasTexture) {
            WorldState.CurrentTexture = 0;
            const auto [loaded, added] =
                textures.try_emplace(LowerCase(item.Text("texture/bitmap")), 0);
            if (added) loaded->second = LoadItemTexture(item);
            const int32_t id = loaded->second;
            world.ChildAt(i)->SetChildValue("texture/bitmapid", IntToStr(id));
            WorldState.CurrentTexture = 0;
        }
        if (fact.HasSound) LoadItemSound(item);
    }
}
