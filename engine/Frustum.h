#pragma once
// The six clip planes of the current view, taken from the GL matrices, and a sphere test
// used to cull items before drawing and to limit collision to items in view.
#include <array>

class TFrustum {
public:
    using TMatrix = std::array<float, 16>;
    using TPlane = std::array<float, 4>; // a, b, c, d of a x + b y + c z + d = 0

    enum TPlaneIndex { Right, Left, Bottom, Top, Far, Near };

    // Reads the projection and model-view matrices from GL and rebuilds the planes.
    void Update();
    // The same from given matrices (column-major).
    void Build(const TMatrix& projection, const TMatrix& modelView);
    // False when the sphere lies wholly outside one of the planes; touching from outside
    // counts as outside.
    bool SphereInFrustum(float radius, float x, float y, float z) const;

    const std::array<TPlane, 6>& Planes() const { return FPlanes; }
    const TMatrix& Clip() const { return FClip; }

private:
    TMatrix FProjection{};
    TMatrix FModelView{};
    TMatrix FClip{};
    std::array<TPlane, 6> FPlanes{};
};
