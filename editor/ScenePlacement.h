#pragma once
// Where scene objects go when the author works in the scene view: the box an object takes in
// the scene, the floor under a point, the place a new or pasted object takes in front of the
// camera, moving an object with the mouse on the ground or up and down, the grid, and the
// copies that duplicate and paste make. Without widgets and without GL: the tests call these.
#include "editor/SceneCamera.h"
#include "xml/xml.h"

#include <cstdint>
#include <memory>
#include <string>

// An axis-aligned box in the scene.
struct TBox {
    TVec3 Min{};
    TVec3 Max{};
    TVec3 Centre() const { return (Min + Max) * 0.5; }
    TVec3 Size() const { return Max - Min; }
    // Half the diagonal: the ball around the box.
    double Radius() const { return Length(Size()) * 0.5; }
};

// The box an object takes, placed, turned and scaled as the engine draws it: a unit shape for
// the primitives (a plane is the unit square half a unit in front of its position), the model's
// box for a mesh (a unit box until the model is loaded). Texts that do not convert count as 0,
// and a scale of 0 as 1, as drawing takes them.
TBox ObjectBox(const TXMLNode& object);
// The same box for the object placed at the origin: its shape.
TBox ShapeBox(const TXMLNode& object);
// Where ray enters box: its distance along the ray, and whether it enters through the top.
// False when it misses the box or starts inside it.
bool RayEntersBox(const TRay& ray, const TBox& box, double& distance, bool& throughTop);

// The highest top of a walkable object (walkable "1", shown, not a light) under the point that
// is not above it; false without one.
bool FloorBelow(const TXMLNode& world, const TVec3& point, double& top);
// Works out the boxes of up to count objects whose boxes are not known yet, so that the first
// placement after the world was read need not; true when all are known.
bool PrepareObjectBoxes(const TXMLNode& world, int count);

// Where an object of the given shape is put when it is inserted or pasted: where the middle of
// the view meets a walkable top close by; otherwise on the floor a few units ahead (or farther
// along the ground, where the floor close by is out of view or hidden behind something); and
// where there is no floor in view, a few units ahead in the middle of the view. The result is
// the object's position.
TVec3 InsertionPoint(const TXMLNode& world, const TFirstPersonCamera& camera, const TViewSize& view,
                     const TBox& shape);

// The grid that moves snap to.
constexpr double GridStep = 0.5;
double SnapToGrid(double value);

// An object's position, and a new one written as a move writes it (to a thousandth of a unit,
// so that dragged positions stay readable).
TVec3 ObjectPosition(const TXMLNode& object);
std::string MovedCoordinateText(double value);
void SetObjectPosition(TXMLNode& object, const TVec3& position);

// The position of an object dragged from start, grabbed at grab, when the mouse's ray is ray:
// on the ground (the horizontal plane through the grab point) or, when vertical, up and down
// (the upright plane through the grab point that faces the camera, whose view looks along
// forward). Snap puts the moved coordinates on the grid. False when the ray does not meet the
// plane within reach.
bool DraggedPosition(const TRay& ray, const TVec3& start, const TVec3& grab, bool vertical,
                     const TVec3& forward, double reach, bool snap, TVec3& position);

// A copy of object for world: a new id after the highest, the name its kind gives a new object
// of that id (a renamed or unknown kind: its name with "nr" and the id), or its own name when
// keepFreeName is set and no object of world has that name. Texture ids are left out: the
// engine gives them when it loads the scene's textures.
std::unique_ptr<TXMLNode> CopyOfObject(const TXMLNode& object, const TXMLNode& world,
                                       bool keepFreeName);

// Objects on the clipboard: the object as a document, and the object read back from such a
// text (nullptr when the text holds no object: not a document, or no element in it).
inline constexpr const char* ObjectMimeType = "application/x-mossgate-object";
std::string ObjectClipboardText(const TXMLNode& object);
std::unique_ptr<TXMLNode> ObjectFromClipboardText(const std::string& text);
