#pragma once
// The scene view's camera as an author moves it: looking around (turn and tilt), moving along
// the view, panning, the ray under a pixel of the view and the pose that frames an object.
// Plain math on the engine's first-person camera, with the rotations the camera applies
// (roll, pitch, yaw, in degrees); no GL and no widgets.
#include "engine/Camera.h"

#include <array>

using TVec3 = std::array<double, 3>;

TVec3 operator+(const TVec3& a, const TVec3& b);
TVec3 operator-(const TVec3& a, const TVec3& b);
TVec3 operator*(const TVec3& a, double s);
double Dot(const TVec3& a, const TVec3& b);
double Length(const TVec3& a);

// Straight down and straight up: the pitch never goes past them.
constexpr float LowestPitch = -90.0f;
constexpr float HighestPitch = 90.0f;

// The unit vectors of the view in the scene: where it looks, its right and its up.
TVec3 ViewForward(const TFirstPersonCamera& camera);
TVec3 ViewRight(const TFirstPersonCamera& camera);
TVec3 ViewUp(const TFirstPersonCamera& camera);
TVec3 EyeOf(const TFirstPersonCamera& camera);

// Turns by yaw degrees (positive: to the left) and tilts by pitch degrees (positive: up).
void LookAround(TFirstPersonCamera& camera, float yaw, float pitch);
// Moves the eye by offset (scene units).
void MoveEye(TFirstPersonCamera& camera, const TVec3& offset);

// What the view shows: its pixel size and the camera's projection.
struct TViewSize {
    int Width = 640;
    int Height = 480;
    double Aspect() const { return static_cast<double>(Width) / (Height > 0 ? Height : 1); }
};

struct TRay {
    TVec3 Origin;
    TVec3 Direction; // unit length
};
// The ray from the eye through the point (x, y) of the view, counted in pixels from its
// top-left corner, as the mouse gives it.
TRay PixelRay(const TFirstPersonCamera& camera, const TViewSize& view, double x, double y);
// Where ray meets the plane through point with normal; false when it runs along the plane or
// meets it behind the eye or farther than reach.
bool RayOnPlane(const TRay& ray, const TVec3& point, const TVec3& normal, double reach, TVec3& hit);
// Whether point lies inside the view, margin (0 to 1) of each half-angle kept clear at the
// edges, and in front of the near distance.
bool InView(const TFirstPersonCamera& camera, const TViewSize& view, const TVec3& point,
            double margin);

// The camera that frames a ball (centre, radius): it keeps its yaw and looks a little down at
// the centre from a distance that shows the whole ball, always outside it and above its
// centre, and within the far distance where the ball allows.
struct TCameraPose {
    TCameraPosition Position;
    TCameraRotation Rotation;
};
TCameraPose FramingPose(const TFirstPersonCamera& camera, const TViewSize& view,
                        const TVec3& centre, double radius);
