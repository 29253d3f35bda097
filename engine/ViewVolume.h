#pragma once
// The camera's projection and viewport. In mouse selection the projection is narrowed to a
// pick region around the pointer instead of setting the viewport.
#include <cstdint>

class TViewVolume {
public:
    double FieldOfView = 30.0; // vertical, degrees
    double NearDistance = 1.0;
    double FarDistance = 100.0;
    int32_t ViewportX = 0;
    int32_t ViewportY = 0;
    int32_t ViewportWidth = 0;
    int32_t ViewportHeight = 0;

    // Loads the projection matrix (and, unless selecting, sets the viewport). Reads the world
    // state's selecting flag and pick position.
    void Apply() const;
    // Width over height as the projection uses it; a zero height counts as 1 so that a view
    // squeezed to nothing (the editor's panel can be) never divides by zero.
    float Aspect() const;
};

// Side of the square pick region, in pixels.
constexpr double PickRegionSize = 0.1;
