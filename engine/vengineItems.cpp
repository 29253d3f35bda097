/*
 * Reads each child element of the world document into a cached TItemRecord and hands out those
 * records, with checks that raise the document reader's own error where a required value was
 * missing or did not convert. UpToDateRecords compares the world node and its stamp, then each
 * child's node pointer and stamp, so only elements that changed are parsed again. The Read helpers
 * report failure through Has and Ok flags instead of raising. A Require function turns a false
 * flag into an error by reading the same item again through WorldItem, so callers pass it the
 * index they gave ItemRecord.
 */
#include "engine/vengineItems.h"

#include "engine/vengine.h"
#include "engine/vengineDocs.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace {

// Converts through a double and narrows it. On a null node or text that does not convert it
// returns false and leaves value as it was.
bool ReadFloat(const TXMLNode* node, float& value) {
    double d = 0.0;
    if (!node || !TryStrToFloat(node->Value, d)) return false;
    value = static_cast<float>(d);
    return true;
}

// False for a null node or for text TryStrToInt refuses.
bool ReadInt(const TXMLNode* node, int32_t& value) {
    return node && TryStrToInt(node->Value, value);
}

// x, y and z of group; false when one is missing or does not convert.
bool ReadTriple(const TXMLNode& group, std::array<float, 3>& v) {
    // All three reads run before the results are combined, so each component that converts is
    // stored even when another fails; writing x && y && z inline would skip the later reads.
    const bool x = ReadFloat(group.FindChild("x"), v[0]);
    const bool y = ReadFloat(group.FindChild("y"), v[1]);
    const bool z = ReadFloat(group.FindChild("z"), v[2]);
    return x && y && z;
}

// An optional x, y or z: absent keeps the value, present must convert.
bool ReadOptional(const TXMLNode& group, const char* name, float& value) {
    const TXMLNode* node = group.FindChild(name);
    return !node || ReadFloat(node, value);
}

// Writes all four channels even when one fails: a failed channel keeps its default of 0, and a
// missing or failed alpha keeps 255, which becomes 1.0. Each channel is divided by 255, so red 128
// becomes about 0.502. Each read comes before "&& ok" so that every channel is attempted.
bool ReadChannels(const TXMLNode* part, std::array<float, 4>& value, bool alpha) {
    if (!part) return false;
    int32_t c[4] = {0, 0, 0, 255};
    bool ok = ReadInt(part->FindChild("red"), c[0]);
    ok = ReadInt(part->FindChild("green"), c[1]) && ok;
    ok = ReadInt(part->FindChild("blue"), c[2]) && ok;
    if (alpha) ok = ReadInt(part->FindChild("alpha"), c[3]) && ok;
    for (int k = 0; k < 4; ++k) value[static_cast<size_t>(k)] = static_cast<float>(c[k]) / 255.0f;
    return ok;
}

// Only diffuse carries alpha. Shininess is also divided by 255, so 51 becomes 0.2.
bool ReadMaterial(const TXMLNode& color, TItemMaterial& m) {
    bool ok = ReadChannels(color.FindChild("ambient"), m.Ambient, false);
    ok = ReadChannels(color.FindChild("diffuse"), m.Diffuse, true) && ok;
    ok = ReadChannels(color.FindChild("specular"), m.Specular, false) && ok;
    ok = ReadChannels(color.FindChild("emission"), m.Emission, false) && ok;
    int32_t shininess = 0;
    ok = ReadInt(color.FindChild("shininess"), shininess) && ok;
    m.Shininess = static_cast<float>(shininess) / 255.0f;
    return ok;
}

// Exact, case-sensitive match, so "cube" or any unlisted name gives Other.
TItemType TypeOf(std::string_view type) {
    static const struct {
        std::string_view Name;
        TItemType Type;
    } Types[] = {{"Plane", TItemType::Plane},     {"Cube", TItemType::Cube},
                 {"Pyramid", TItemType::Pyramid}, {"Cylinder", TItemType::Cylinder},
                 {"Trigger", TItemType::Trigger}, {"Mesh3ds", TItemType::Mesh},
                 {"light", TItemType::Light}};
    for (const auto& t : Types)
        if (t.Name == type) return t.Type;
    return TItemType::Other;
}

// An absent node never matches.
bool IsText(const TXMLNode* node, std::string_view text) {
    return node && node->Value == text;
}

// The texture group alone sets HasTexture. A missing bitmapid still counts as converted, and
// RequireBitmapId then gives 0. Scale components that are absent keep the record's default of 1.0.
// Without a scale group, TextureScaleOk keeps its default of true.
void ReadTexture(const TXMLNode& texture, TItemRecord& r) {
    r.HasTexture = true;
    const TXMLNode* id = texture.FindChild("bitmapid");
    r.HasBitmapId = id != nullptr;
    r.BitmapIdOk = !id || ReadInt(id, r.BitmapId);
    if (const TXMLNode* scale = texture.FindChild("scale")) {
        bool ok = ReadOptional(*scale, "x", r.TextureScale[0]);
        ok = ReadOptional(*scale, "y", r.TextureScale[1]) && ok;
        r.TextureScaleOk = ReadOptional(*scale, "z", r.TextureScale[2]) && ok;
    }
}

// When name is absent or is "none.wav", the function returns with Sound still Missing, the value
// ReadRecord's reset left.
void ReadSound(const TXMLNode& sound, TItemRecord& r) {
    const TXMLNode* name = sound.FindChild("name");
    r.HasSound = name && name->Value != "none.wav";
    if (!r.HasSound) return;
    r.SoundName = name->Value;
    const TXMLNode* playing = sound.FindChild("playing");
    // Only the exact texts "true" and "false" map to Playing and Stopped; any other text gives
    // Other, and no playing element gives Missing.
    r.Sound = !playing                     ? TSoundState::Missing
              : playing->Value == "true"  ? TSoundState::Playing
              : playing->Value == "false" ? TSoundState::Stopped
                                          : TSoundState::Other;
}

// The record is reset first so that nothing read from an earlier element in this slot survives.
// The stamp is kept for UpToDateRecords to compare against.
void ReadRecord(const TXMLNode& node, TItemRecord& r) {
    r = TItemRecord();
    r.Node = &node;
    r.Stamp = node.Stamp();
    const TXMLNode* type = node.FindChild("type");
    r.HasType = type != nullptr;
    if (type) r.Type = TypeOf(type->Value);
    // A missing visible element leaves the item shown.
    r.Hidden = IsText(node.FindChild("visible"), "false");
    r.IdOk = ReadInt(node.FindChild("id"), r.Id);
    const TXMLNode* position = node.FindChild("position");
    // Unlike rotate and scale, position has no Has flag: a missing group and a bad value both
    // leave PositionOk false.
    r.PositionOk = position && ReadTriple(*position, r.Position);
    if (const TXMLNode* rotate = node.FindChild("rotate")) {
        r.HasRotate = true;
        r.RotateOk = ReadTriple(*rotate, r.Rotate);
    }
    if (const TXMLNode* scale = node.FindChild("scale")) {
        r.HasScale = true;
        r.ScaleOk = ReadTriple(*scale, r.Scale);
    }
    if (const TXMLNode* texture = node.FindChild("texture")) ReadTexture(*texture, r);
    if (const TXMLNode* color = node.FindChild("color")) {
        r.HasColor = true;
        r.ColorOk = ReadMaterial(*color, r.Material);
    }
    if (const TXMLNode* sound = node.FindChild("sound")) ReadSound(*sound, r);
    r.Collideable = IsText(node.FindChild("collideable"), "1");
    r.Walkable = IsText(node.FindChild("walkable"), "1");
    if (const TXMLNode* mesh = node.FindChild("meshname")) {
        r.HasMeshName = true;
        r.MeshName = mesh->Value;
    }
    // A nested path: the model counts as stopped only when the animation group holds playing
    // "false".
    r.AnimationStopped = IsText(node.FindPath("animation/playing"), "false");
}

// Reads the values at paths from the element as the document reader does, which raises the
// error for the first one that is missing or does not convert.
[[noreturn]] void RaiseFloats(int index, std::initializer_list<const char*> paths) {
    // Reading the paths should raise the precise error for the value the record flagged. If every
    // path reads cleanly, the element changed after it was recorded, and Fail raises the general
    // message instead.
    const TElementReader item = WorldItem(index);
    for (const char* path : paths) item.Float(path);
    item.Fail("", "changed while it was read");
}

[[noreturn]] void RaiseInts(int index, std::initializer_list<const char*> paths) {
    const TElementReader item = WorldItem(index);
    for (const char* path : paths) item.Int(path);
    item.Fail("", "changed while it was read");
}

[[noreturn]] void RaiseText(int index, const char* path) {
    const TElementReader item = WorldItem(index);
    item.Text(path);
    item.Fail("", "changed while it was read");
}

// With no world, the cache is emptied and an empty list is returned. When the world is the same
// node with the same stamp, nothing is read. Otherwise only changed slots are read again. For
// example, after an edit to item 3's position, the world's stamp changes, and the loop reads only
// slot 3 again.
std::vector<TItemRecord>& UpToDateRecords() {
    TItemRecords& records = WorldState.ItemRecords;
    const TXMLNode* world = WorldState.World;
    if (!world) {
        records = TItemRecords();
        return records.Items;
    }
    // The pointer is compared as well as the stamp, because a different world document may carry
    // an equal stamp value.
    if (records.World == world && records.Stamp == world->Stamp()) return records.Items;
    const auto& children = world->Children();
    // Resizing keeps the existing records. New slots start with a null Node, so they always fail
    // the check below and are read.
    records.Items.resize(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const TXMLNode& node = *children[i];
        TItemRecord& r = records.Items[i];
        if (r.Node != &node || r.Stamp != node.Stamp()) ReadRecord(node, r);
    }
    records.World = world;
    records.Stamp = world->Stamp();
    return records.Items;
}

} // namespace

// When the world exists but the index is outside it, ChildAt is called only so that it raises the
// same index error the element lookup gives.
const TItemRecord& ItemRecord(int index) {
    const std::vector<TItemRecord>& items = UpToDateRecords();
    if (index < 0 || static_cast<size_t>(index) >= items.size()) {
        if (!WorldState.World) throw EInvalidOperation("No world document is loaded");
        WorldState.World->ChildAt(index);
    }
    return items[static_cast<size_t>(index)];
}

// In every Require function, index serves only to build the reader that reports the error.
TItemType RequireType(const TItemRecord& item, int index) {
    if (!item.HasType) RaiseText(index, "type");
    return item.Type;
}

const std::array<float, 3>& RequirePosition(const TItemRecord& item, int index) {
    if (!item.PositionOk) RaiseFloats(index, {"position/x", "position/y", "position/z"});
    return item.Position;
}

int32_t RequireId(const TItemRecord& item, int index) {
    if (!item.IdOk) RaiseInts(index, {"id"});
    return item.Id;
}

const std::array<float, 3>& RequireRotate(const TItemRecord& item, int index) {
    if (!item.RotateOk) RaiseFloats(index, {"rotate/x", "rotate/y", "rotate/z"});
    return item.Rotate;
}

const std::array<float, 3>& RequireScale(const TItemRecord& item, int index) {
    if (!item.ScaleOk) RaiseFloats(index, {"scale/x", "scale/y", "scale/z"});
    return item.Scale;
}

const TItemMaterial& RequireMaterial(const TItemRecord& item, int index) {
    if (!item.ColorOk)
        RaiseInts(index, {"color/ambient/red", "color/ambient/green", "color/ambient/blue",
                          "color/diffuse/red", "color/diffuse/green", "color/diffuse/blue",
                          "color/diffuse/alpha", "color/specular/red", "color/specular/green",
                          "color/specular/blue", "color/shininess", "color/emission/red",
                          "color/emission/green", "color/emission/blue"});
    return item.Material;
}

int32_t RequireBitmapId(const TItemRecord& item, int index) {
    if (!item.BitmapIdOk) RaiseInts(index, {"texture/bitmapid"});
    // With no bitmapid element, the result is 0 rather than the stored field.
    return item.HasBitmapId ? item.BitmapId : 0;
}

// FloatIf is used because each texture scale component is optional, so only a component that is
// present but does not convert raises.
const std::array<float, 3>& RequireTextureScale(const TItemRecord& item, int index) {
    if (!item.TextureScaleOk) {
        const TElementReader element = WorldItem(index);
        float ignored = 0.0f;
        for (const char* path : {"texture/scale/x", "texture/scale/y", "texture/scale/z"})
            element.FloatIf(path, ignored);
        element.Fail("", "changed while it was read");
    }
    return item.TextureScale;
}

TSoundState RequireSoundState(const TItemRecord& item, int index) {
    if (item.Sound == TSoundState::Missing) RaiseText(index, "sound/playing");
    return item.Sound;
}

// Numbers beyond the float range were narrowed to infinity, which fails this test. Exactly FLT_MAX
// fails too, since the test is >=.
bool InFloatRange(const std::array<float, 3>& values) {
    for (const float v : values)
        if (std::fabs(v) >= std::numeric_limits<float>::max()) return false;
    return true;
}

const std::string& RequireMeshName(const TItemRecord& item, int index) {
    if (!item.HasMeshName) RaiseText(index, "meshname");
    return item.MeshName;
}
