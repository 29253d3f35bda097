// Collision and movement: the per-frame fall, being stopped by collideable items, standing
// on walkable ones and the collide events. The player is the camera; its feet are taken to
// be 2 units below the eye.
#include "engine/vengine.h"

#include "engine/vengineAssets.h"
#include "engine/vengineDocs.h"
#include "logic/vlogic.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr float EyeHeight = 2.0f;
// Added to each half-size: the contact zone is the item's box grown by this on every side.
constexpr float Clearance = 1.7f;
constexpr float FallStepDefault = 0.1f;
constexpr double DegToRad = std::numbers::pi / 180.0;

TOffset IntoItemFrame(const TItemRecord& item, int index, TOffset d) {
    if (!item.HasRotate) return d;
    const std::array<float, 3>& r = RequireRotate(item, index);
    return OffsetInItemFrame(r[0], r[1], r[2], d);
}

// Runs the item's collide event with the item as the subject, and puts the subject back.
void FireCollideEvent(int index) {
    const TElementReader item = WorldItem(index);
    const std::string savedName = WorldState.SubjectName;
    const int32_t savedId = WorldState.SubjectId;
    WorldState.SubjectName = item.Text("name");
    WorldState.SubjectId = item.Int("id");
    CollideWith();
    WorldState.SubjectName = savedName;
    WorldState.SubjectId = savedId;
}

} // namespace

TOffset OffsetInItemFrame(float rx, float ry, float rz, TOffset d) {
    if (ry != 0.0f && (rz != 0.0f || rx != 0.0f)) std::swap(rx, rz);
    const double x = rx * DegToRad, y = ry * DegToRad, z = rz * DegToRad;
    const auto x1 = static_cast<float>(std::cos(y) * d.X - std::sin(y) * d.Z);
    const auto z1 = static_cast<float>(std::sin(y) * d.X + std::cos(y) * d.Z);
    const auto x2 = static_cast<float>(std::cos(z) * x1 + std::sin(z) * d.Y);
    const auto y2 = static_cast<float>(std::cos(z) * d.Y - std::sin(z) * x1);
    const auto z3 = static_cast<float>(std::cos(x) * z1 - std::sin(x) * y2);
    const auto y3 = static_cast<float>(std::sin(x) * z1 + std::cos(x) * y2);
    return {x2, y3, z3};
}

void CheckCollisions() {
    TWorldState& w = WorldState;
    TFirstPersonCamera& camera = *w.Camera;
    w.OnWalkable = false;
    // The fall comes first; a contact below undoes it together with the walk.
    w.WorkingPosition = camera.Position;
    w.WorkingPosition.Y -= w.FallStep;
    camera.Position = w.WorkingPosition;
    if (!w.Frustum) w.Frustum = std::make_unique<TFrustum>();
    w.Frustum->Update();

    int counted = 0;
    // While a dialog is open no collide event runs, so no contact begins: one that began
    // meanwhile fires once the dialog is closed.
    const bool waiting = DialogOpen();
    std::set<int32_t> touched;
    for (const int32_t index : w.DrawOrder) {
        const TItemRecord& item = ItemRecord(index);
        const TItemType type = RequireType(item, index);
        if (item.Hidden || type == TItemType::Light) continue;
        const ItemBounds& bounds = w.Bounds.at(static_cast<size_t>(index));
        float sizes[3] = {bounds.SizeX, bounds.SizeY, bounds.SizeZ};
        const std::array<float, 3>& p = RequirePosition(item, index);
        const float x = p[0], y = p[1], z = p[2];
        // Only items in view take part.
        if (!w.Frustum->SphereInFrustum(bounds.Radius, x, y, z)) continue;
        // A mesh collides with its model's box, unscaled; a mesh that is not loaded does not.
        if (type == TItemType::Mesh && !MeshExtents(RequireMeshName(item, index), sizes))
            continue;

        const TOffset d = IntoItemFrame(item, index,
                                        {x - camera.Position.X, y - camera.Position.Y + EyeHeight,
                                         z - camera.Position.Z});
        if (!w.EditorViewMode && item.Collideable) {
            w.WorkingPosition = camera.Position;
            const bool contact = sizes[2] / 2 + Clearance > std::fabs(d.Z) &&
                                 sizes[0] / 2 + Clearance > std::fabs(d.X) &&
                                 sizes[1] / 2 + Clearance > std::fabs(d.Y);
            if (contact) {
                // The event may change the world; what this item needs is read already.
                const bool walkable = item.Walkable;
                touched.insert(index);
                if (!w.Contacts.contains(index)) FireCollideEvent(index);
                w.FallStep = FallStepDefault;
                // The whole move of this frame, walk and fall, is undone.
                w.WorkingPosition = w.PreviousPosition;
                if (walkable) w.OnWalkable = true;
                if (walkable && sizes[1] / 2 > std::fabs(d.Y)) {
                    w.WorkingPosition.Y += w.FallStep;
                    w.FallStep = 0.0f;
                }
                camera.Position = w.WorkingPosition;
            }
        }
        ++counted;
    }
    if (!waiting) w.Contacts = std::move(touched);
    // DrawScene overwrites this later in the frame.
    w.ObjectsDrawnText = std::to_string(counted) + " Objects drawn.";
}
