#pragma once
// The player's eye: a view volume for the projection, and for the first-person camera a
// position and three rotation angles that the main loop's key steps change every frame.
#include "engine/ViewVolume.h"

#include <array>
#include <memory>

// Four floats that travel together; the fourth is copied along and never used.
struct TCameraPosition {
    float X = 0.0f, Y = 0.0f, Z = 0.0f, W = 0.0f;
    bool operator==(const TCameraPosition&) const = default;
};

// Degrees. Yaw 0 looks along negative z.
struct TCameraRotation {
    float Pitch = 0.0f, Yaw = 0.0f, Roll = 0.0f, W = 0.0f;
    bool operator==(const TCameraRotation&) const = default;
};

class TCamera {
public:
    TCamera();
    virtual ~TCamera();
    TCamera(const TCamera&) = delete;
    TCamera& operator=(const TCamera&) = delete;

    // Projection and viewport from the view volume.
    virtual void Apply();
    // The camera's rotation as a column-major matrix; the plain camera has none.
    virtual void GetRotationMatrix(float matrix[16]);

    TViewVolume& ViewVolume() { return *FViewVolume; }
    const TViewVolume& ViewVolume() const { return *FViewVolume; }

private:
    std::unique_ptr<TViewVolume> FViewVolume;
};

// Degrees to radians as the camera has always converted them: 3.1412 / 180, a little short
// of pi / 180. Walking directions depend on it, so it stays.
constexpr double CameraDegToRad = 0.0174511111;

class TFirstPersonCamera : public TCamera {
public:
    TCameraPosition Position;
    TCameraRotation Rotation;

    // Projection, then the model-view matrix of the view (left alone while selecting, so that
    // picking sees the matrix the last frame was drawn with).
    void Apply() override;
    // rotate(roll about z), rotate(pitch about x), rotate(yaw about y), angles as they are.
    void GetRotationMatrix(float matrix[16]) override;

    // Forward along the yaw direction (negative d walks backwards).
    void Walk(float d);
    // Sideways: at yaw 0 a positive d moves SidestepPlus towards negative x and SidestepMinus
    // towards positive x.
    void SidestepPlus(float d);
    void SidestepMinus(float d);
    // Along the pitch direction in the x-y plane; at pitch 0 a positive d goes down.
    void Fly(float d);
    void Pitch(float d) { Rotation.Pitch += d; }
    void Turn(float d) { Rotation.Yaw += d; }
};
