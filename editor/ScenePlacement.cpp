#include "editor/ScenePlacement.h"

#include "assets/gl3ds.h"
#include "common/Stream.h"
#include "editor/EditorDocs.h"
#include "editor/SceneObjects.h"
#include "engine/vengineAssets.h"
#include "xml/Strlib.h"
#include "xml/XMLReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace {

constexpr double Radians = std::numbers::pi / 180.0;
// A new object goes this far ahead of the eye, and never nearer than MinReach or farther
// than MaxReach when it is put on the floor.
constexpr double Reach = 5.0;
constexpr double MinReach = 2.0;
constexpr double MaxReach = 25.0;
// The share of the view's half-angles that a new object's centre keeps clear of the edges.
constexpr double InsertionMargin = 0.2;

double Number(const TXMLNode* node, double fallback) {
    if (!node) return fallback;
    // Without a copy: this runs for every object of the world.
    std::string_view text = node->Value;
    while (!text.empty() && IsXmlWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXmlWhitespace(text.back())) text.remove_suffix(1);
    return StrToFloatDef(text, fallback);
}

TVec3 Triple(const TXMLNode& object, const char* element, double fallback) {
    const TXMLNode* base = object.FindChild(element);
    if (!base) return {fallback, fallback, fallback};
    return {Number(base->FindChild("x"), fallback), Number(base->FindChild("y"), fallback),
            Number(base->FindChild("z"), fallback)};
}

// Rotation by degrees about axis 0 (x), 1 (y) or 2 (z), as glRotate turns.
TVec3 Turn(const TVec3& v, double degrees, int axis) {
    const double s = std::sin(degrees * Radians), c = std::cos(degrees * Radians);
    if (axis == 0) return {v[0], v[1] * c - v[2] * s, v[1] * s + v[2] * c};
    if (axis == 1) return {v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c};
    return {v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2]};
}

bool IsText(const TXMLNode& object, const char* element, const char* text) {
    const TXMLNode* node = object.FindChild(element);
    return node && node->Value == text;
}

// Lights have no body; hidden objects are not there for the player either.
bool Solid(const TXMLNode& object) {
    return !IsText(object, "type", "light") && !IsText(object, "visible", "false");
}

bool Walkable(const TXMLNode& object) {
    return Solid(object) && IsText(object, "walkable", "1");
}

struct TSceneBox {
    TBox Box;
    bool Walkable = false;
};

// An object's box as it was last worked out, by the object's stamp: placing one object among
// thousands would otherwise read every other object's numbers again.
struct TKeptBox {
    bool Solid = false;
    TSceneBox Box;
};

std::unordered_map<uint64_t, TKeptBox>& KeptBoxes() {
    thread_local std::unordered_map<uint64_t, TKeptBox> kept;
    return kept;
}

TKeptBox WorkOutBox(const TXMLNode& object) {
    TKeptBox box;
    box.Solid = Solid(object);
    if (box.Solid) box.Box = {ObjectBox(object), Walkable(object)};
    return box;
}

// A mesh's box waits for its model to load: it is worked out again each time.
bool Keepable(const TXMLNode& object) {
    return !IsText(object, "type", "Mesh3ds");
}

std::vector<TSceneBox> SolidBoxes(const TXMLNode& world) {
    std::unordered_map<uint64_t, TKeptBox>& kept = KeptBoxes();
    std::unordered_map<uint64_t, TKeptBox> now;
    now.reserve(static_cast<size_t>(world.ChildCount()));
    std::vector<TSceneBox> boxes;
    // The world's first child is never an object of the scene.
    for (int i = 1; i < world.ChildCount(); ++i) {
        const TXMLNode& object = *world.ChildAt(i);
        const auto found = kept.find(object.Stamp());
        const TKeptBox box = found != kept.end() ? found->second : WorkOutBox(object);
        if (box.Solid) boxes.push_back(box.Box);
        if (Keepable(object)) now.emplace(object.Stamp(), box);
    }
    kept = std::move(now);
    return boxes;
}

bool FloorIn(const std::vector<TSceneBox>& boxes, const TVec3& point, double& top) {
    bool found = false;
    for (const TSceneBox& b : boxes) {
        const TBox& box = b.Box;
        if (!b.Walkable || point[0] < box.Min[0] || point[0] > box.Max[0] ||
            point[2] < box.Min[2] || point[2] > box.Max[2] || box.Max[1] > point[1] + 1e-6)
            continue;
        if (!found || box.Max[1] > top) top = box.Max[1];
        found = true;
    }
    return found;
}

// Whether the eye sees the point: nothing between them (boxes that hold the eye aside).
bool Unhidden(const std::vector<TSceneBox>& boxes, const TVec3& eye, const TVec3& point,
              double clearance) {
    const TVec3 way = point - eye;
    const double distance = Length(way);
    if (distance <= 0) return true;
    const TRay ray{eye, way * (1 / distance)};
    for (const TSceneBox& b : boxes) {
        double t = 0;
        bool top = false;
        if (RayEntersBox(ray, b.Box, t, top) && t < distance - clearance) return false;
    }
    return true;
}

TVec3 Resting(const TVec3& at, double top, const TBox& shape) {
    return {at[0], top - shape.Min[1], at[2]};
}

} // namespace

TBox ShapeBox(const TXMLNode& object) {
    const std::string type = object.ChildValue("type");
    TVec3 lo{-0.5, -0.5, -0.5}, hi{0.5, 0.5, 0.5};
    // The unit plane is drawn in front of its position, not through it.
    if (type == "Plane") lo[2] = 0.5;
    if (type == "Mesh3ds") {
        if (const TAll3DSMesh* model = CachedMesh(object.ChildValue("meshname"))) {
            lo = {model->BoxMin[0], model->BoxMin[1], model->BoxMin[2]};
            hi = {model->BoxMax[0], model->BoxMax[1], model->BoxMax[2]};
        }
    }
    TVec3 scale{1, 1, 1};
    if (object.FindChild("scale")) {
        scale = Triple(object, "scale", 1);
        for (double& s : scale)
            if (s == 0) s = 1;
    }
    const TVec3 turn = object.FindChild("rotate") ? Triple(object, "rotate", 0) : TVec3{};
    TBox box;
    box.Min.fill(std::numeric_limits<double>::max());
    box.Max.fill(std::numeric_limits<double>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
        TVec3 v{corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2]};
        v = {v[0] * scale[0], v[1] * scale[1], v[2] * scale[2]};
        // The engine turns about z, then x, then y: y acts on the shape first.
        if (turn[1] != 0) v = Turn(v, turn[1], 1);
        if (turn[0] != 0) v = Turn(v, turn[0], 0);
        if (turn[2] != 0) v = Turn(v, turn[2], 2);
        for (int i = 0; i < 3; ++i) {
            box.Min[i] = std::min(box.Min[i], v[i]);
            box.Max[i] = std::max(box.Max[i], v[i]);
        }
    }
    return box;
}

TBox ObjectBox(const TXMLNode& object) {
    TBox box = ShapeBox(object);
    const TVec3 at = ObjectPosition(object);
    box.Min = box.Min + at;
    box.Max = box.Max + at;
    return box;
}

bool RayEntersBox(const TRay& ray, const TBox& box, double& distance, bool& throughTop) {
    double enter = 0, leave = std::numeric_limits<double>::max();
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        const double d = ray.Direction[i], o = ray.Origin[i];
        if (std::fabs(d) < 1e-12) {
            if (o < box.Min[i] || o > box.Max[i]) return false;
            continue;
        }
        double a = (box.Min[i] - o) / d, b = (box.Max[i] - o) / d;
        if (a > b) std::swap(a, b);
        if (a > enter) enter = a, enterAxis = i;
        leave = std::min(leave, b);
        if (enter > leave) return false;
    }
    // A ray that starts inside enters nothing.
    if (enterAxis < 0) return false;
    distance = enter;
    throughTop = enterAxis == 1 && ray.Direction[1] < 0;
    return true;
}

bool PrepareObjectBoxes(const TXMLNode& world, int count) {
    std::unordered_map<uint64_t, TKeptBox>& kept = KeptBoxes();
    for (int i = 1; i < world.ChildCount(); ++i) {
        const TXMLNode& object = *world.ChildAt(i);
        if (!Keepable(object) || kept.count(object.Stamp())) continue;
        if (count-- <= 0) return false;
        kept.emplace(object.Stamp(), WorkOutBox(object));
    }
    return true;
}

bool FloorBelow(const TXMLNode& world, const TVec3& point, double& top) {
    return FloorIn(SolidBoxes(world), point, top);
}

TVec3 InsertionPoint(const TXMLNode& world, const TFirstPersonCamera& camera, const TViewSize& view,
                     const TBox& shape) {
    const std::vector<TSceneBox> boxes = SolidBoxes(world);
    const TVec3 eye = EyeOf(camera);
    const TVec3 forward = ViewForward(camera);
    const double clearance = shape.Radius();

    // Where the middle of the view first meets something: a walkable top takes the object.
    const TRay middle{eye, forward};
    double nearest = std::numeric_limits<double>::max();
    const TSceneBox* hit = nullptr;
    bool hitTop = false;
    for (const TSceneBox& b : boxes) {
        double t = 0;
        bool top = false;
        if (RayEntersBox(middle, b.Box, t, top) && t < nearest) nearest = t, hit = &b, hitTop = top;
    }
    if (hit && hit->Walkable && hitTop && nearest >= MinReach + clearance && nearest <= MaxReach)
        return Resting(eye + forward * nearest, hit->Box.Max[1], shape);

    // On the floor ahead, the nearest place where it shows.
    const auto shows = [&](const TVec3& at) {
        return InView(camera, view, at + shape.Centre(), InsertionMargin) &&
               Unhidden(boxes, eye, at + shape.Centre(), clearance);
    };
    const TVec3 ahead = eye + forward * Reach;
    double top = 0;
    if (FloorIn(boxes, ahead, top) && shows(Resting(ahead, top, shape)))
        return Resting(ahead, top, shape);
    TVec3 level{forward[0], 0, forward[2]};
    if (Length(level) > 1e-6) {
        level = level * (1 / Length(level));
        for (double d = Reach; d <= MaxReach; d += 1.0) {
            const TVec3 spot = eye + level * d;
            if (FloorIn(boxes, spot, top) && shows(Resting(spot, top, shape)))
                return Resting(spot, top, shape);
        }
    }
    // No floor in view: in the middle of the view.
    return ahead - shape.Centre();
}

double SnapToGrid(double value) {
    return std::round(value / GridStep) * GridStep + 0.0;
}

TVec3 ObjectPosition(const TXMLNode& object) {
    return Triple(object, "position", 0);
}

std::string MovedCoordinateText(double value) {
    // Adding 0 turns a rounded -0 into 0.
    return FloatToStr(std::round(value * 1000) / 1000 + 0.0);
}

void SetObjectPosition(TXMLNode& object, const TVec3& position) {
    object.SetChildValue("position/x", MovedCoordinateText(position[0]));
    object.SetChildValue("position/y", MovedCoordinateText(position[1]));
    object.SetChildValue("position/z", MovedCoordinateText(position[2]));
}

bool DraggedPosition(const TRay& ray, const TVec3& start, const TVec3& grab, bool vertical,
                     const TVec3& forward, double reach, bool snap, TVec3& position) {
    TVec3 normal{0, 1, 0};
    if (vertical) {
        normal = {forward[0], 0, forward[2]};
        // Looking straight down, no upright plane faces the camera.
        if (Length(normal) < 1e-6) return false;
    }
    TVec3 hit;
    if (!RayOnPlane(ray, grab, normal, reach, hit)) return false;
    position = start;
    if (vertical) {
        position[1] = start[1] + hit[1] - grab[1];
        if (snap) position[1] = SnapToGrid(position[1]);
    } else {
        position[0] = start[0] + hit[0] - grab[0];
        position[2] = start[2] + hit[2] - grab[2];
        if (snap) position[0] = SnapToGrid(position[0]), position[2] = SnapToGrid(position[2]);
    }
    return true;
}

namespace {

// The name a new object of this kind and id gets.
std::string NameFor(const TXMLNode& object, int32_t id) {
    const std::string type = object.ChildValue("type");
    for (const TPrimitiveKind& kind : {PlaneKind, CubeKind, PyramidKind, CylinderKind, TriggerKind})
        if (type == kind.Type) return kind.Prefix + IntToStr(id);
    if (type == "Mesh3ds" && object.FindChild("meshname"))
        return object.ChildValue("meshname") + "nr" + IntToStr(id);
    return object.ChildValue("name") + "nr" + IntToStr(id);
}

void DropTextureId(TXMLNode& object) {
    if (TXMLNode* texture = object.FindChild("texture"))
        while (const TXMLNode* id = texture->FindChild("bitmapid")) texture->DeleteChild(id);
}

} // namespace

std::unique_ptr<TXMLNode> CopyOfObject(const TXMLNode& object, const TXMLNode& world,
                                       bool keepFreeName) {
    std::unique_ptr<TXMLNode> copy = CloneNode(object);
    const int32_t id = NextObjectId(world);
    const std::string name = object.ChildValue("name");
    const bool free = keepFreeName && object.FindChild("name") && FindObjectByName(world, name) < 0;
    copy->SetChildValue("id", IntToStr(id));
    copy->SetChildValue("name", free ? name : NameFor(object, id));
    DropTextureId(*copy);
    return copy;
}

std::string ObjectClipboardText(const TXMLNode& object) {
    TXMLNode root;
    std::unique_ptr<TXMLNode> copy = CloneNode(object);
    DropTextureId(*copy);
    root.AddChild(std::move(copy));
    TMemoryStream text;
    root.SaveToStream(text);
    return text.AsString();
}

std::unique_ptr<TXMLNode> ObjectFromClipboardText(const std::string& text) {
    std::unique_ptr<TXMLNode> root;
    try {
        root = TXMLStringReader(text).Parse();
    } catch (const std::exception&) {
        return nullptr;
    }
    for (int i = 0; i < root->ChildCount(); ++i) {
        if (root->ChildAt(i)->Kind != TXMLNodeKind::Element) continue;
        std::unique_ptr<TXMLNode> object = root->ExtractChildAt(i);
        DropTextureId(*object);
        return object;
    }
    return nullptr;
}
