#include "editor/SceneCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Radians = std::numbers::pi / 180.0;
// Framing looks this far down at the object, so that the camera is above it and the ground
// around it shows.
constexpr double FramingPitch = -20.0;
// The framed ball fills this share of the narrower half-angle of the view.
constexpr double FramingFill = 0.85;
// At least this much room between the framed ball and the near distance.
constexpr double FramingClearance = 0.5;

// A direction of the camera's own space turned into the scene: roll about z, then pitch
// about x, then yaw about y, as the inverse of the view matrix the camera loads.
TVec3 IntoScene(const TFirstPersonCamera& camera, TVec3 v) {
    const double roll = camera.Rotation.Roll * Radians;
    const double pitch = camera.Rotation.Pitch * Radians;
    const double yaw = camera.Rotation.Yaw * Radians;
    v = {v[0] * std::cos(roll) - v[1] * std::sin(roll),
         v[0] * std::sin(roll) + v[1] * std::cos(roll), v[2]};
    v = {v[0], v[1] * std::cos(pitch) - v[2] * std::sin(pitch),
         v[1] * std::sin(pitch) + v[2] * std::cos(pitch)};
    return {v[0] * std::cos(yaw) + v[2] * std::sin(yaw), v[1],
            -v[0] * std::sin(yaw) + v[2] * std::cos(yaw)};
}

// The reverse: a scene direction in the camera's space.
TVec3 IntoCamera(const TFirstPersonCamera& camera, TVec3 v) {
    const double roll = -camera.Rotation.Roll * Radians;
    const double pitch = -camera.Rotation.Pitch * Radians;
    const double yaw = -camera.Rotation.Yaw * Radians;
    v = {v[0] * std::cos(yaw) + v[2] * std::sin(yaw), v[1],
         -v[0] * std::sin(yaw) + v[2] * std::cos(yaw)};
    v = {v[0], v[1] * std::cos(pitch) - v[2] * std::sin(pitch),
         v[1] * std::sin(pitch) + v[2] * std::cos(pitch)};
    return {v[0] * std::cos(roll) - v[1] * std::sin(roll),
            v[0] * std::sin(roll) + v[1] * std::cos(roll), v[2]};
}

double HalfFieldTangent(const TFirstPersonCamera& camera) {
    return std::tan(camera.ViewVolume().FieldOfView / 2 * Radians);
}

} // namespace

TVec3 operator+(const TVec3& a, const TVec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

TVec3 operator-(const TVec3& a, const TVec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

TVec3 operator*(const TVec3& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}

double Dot(const TVec3& a, const TVec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Length(const TVec3& a) {
    return std::sqrt(Dot(a, a));
}

TVec3 ViewForward(const TFirstPersonCamera& camera) {
    return IntoScene(camera, {0, 0, -1});
}

TVec3 ViewRight(const TFirstPersonCamera& camera) {
    return IntoScene(camera, {1, 0, 0});
}

TVec3 ViewUp(const TFirstPersonCamera& camera) {
    return IntoScene(camera, {0, 1, 0});
}

TVec3 EyeOf(const TFirstPersonCamera& camera) {
    return {camera.Position.X, camera.Position.Y, camera.Position.Z};
}

void LookAround(TFirstPersonCamera& camera, float yaw, float pitch) {
    camera.Rotation.Yaw += yaw;
    camera.Rotation.Pitch = std::clamp(camera.Rotation.Pitch + pitch, LowestPitch, HighestPitch);
}

void MoveEye(TFirstPersonCamera& camera, const TVec3& offset) {
    camera.Position.X = static_cast<float>(camera.Position.X + offset[0]);
    camera.Position.Y = static_cast<float>(camera.Position.Y + offset[1]);
    camera.Position.Z = static_cast<float>(camera.Position.Z + offset[2]);
}

TRay PixelRay(const TFirstPersonCamera& camera, const TViewSize& view, double x, double y) {
    const double t = HalfFieldTangent(camera);
    const double width = view.Width > 0 ? view.Width : 1;
    const double height = view.Height > 0 ? view.Height : 1;
    const double nx = 2 * x / width - 1;
    const double ny = 1 - 2 * y / height;
    TVec3 d = IntoScene(camera, {nx * t * view.Aspect(), ny * t, -1});
    return {EyeOf(camera), d * (1 / Length(d))};
}

bool RayOnPlane(const TRay& ray, const TVec3& point, const TVec3& normal, double reach,
                TVec3& hit) {
    const double along = Dot(ray.Direction, normal);
    // Nearly edge-on, a pixel of the mouse would move the hit by whole units.
    if (std::fabs(along) < 1e-3) return false;
    const double t = Dot(point - ray.Origin, normal) / along;
    if (t <= 0 || t > reach) return false;
    hit = ray.Origin + ray.Direction * t;
    return true;
}

bool InView(const TFirstPersonCamera& camera, const TViewSize& view, const TVec3& point,
            double margin) {
    const TVec3 c = IntoCamera(camera, point - EyeOf(camera));
    const double depth = -c[2];
    if (depth < camera.ViewVolume().NearDistance) return false;
    const double t = HalfFieldTangent(camera) * (1 - margin);
    return std::fabs(c[1]) <= depth * t && std::fabs(c[0]) <= depth * t * view.Aspect();
}

TCameraPose FramingPose(const TFirstPersonCamera& camera, const TViewSize& view,
                        const TVec3& centre, double radius) {
    TCameraPose pose;
    pose.Rotation = camera.Rotation;
    pose.Rotation.Pitch = static_cast<float>(FramingPitch);
    pose.Rotation.Roll = 0.0f;
    // The narrower of the two half-angles decides how far the ball must be.
    const double t = HalfFieldTangent(camera);
    const double half = std::atan(std::min(t, t * view.Aspect()));
    const TViewVolume& volume = camera.ViewVolume();
    const double nearest = radius + volume.NearDistance + FramingClearance;
    double distance = std::max(radius / std::sin(half * FramingFill), nearest);
    // A huge object is better seen in part than not at all behind the far distance.
    if (distance + radius > volume.FarDistance * 0.9)
        distance = std::max(nearest, volume.FarDistance * 0.9 - radius);
    TFirstPersonCamera posed;
    posed.Rotation = pose.Rotation;
    const TVec3 eye = centre - ViewForward(posed) * distance;
    pose.Position = {static_cast<float>(eye[0]), static_cast<float>(eye[1]),
                     static_cast<float>(eye[2]), camera.Position.W};
    return pose;
}
