#pragma once
// Small vector math shared by the mesh readers and the drawing code.
#include <array>

using TVector3f = std::array<float, 3>;

// The unit normal of the triangle p, q, r: the negated cross product of (p - q) and (q - r),
// so that a triangle listed clockwise when seen from the front faces the viewer. A degenerate
// triangle gives the zero vector.
TVector3f TriangleNormal(const TVector3f& p, const TVector3f& q, const TVector3f& r);
