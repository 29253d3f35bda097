/*
 * Computes a triangle's unit normal from the cross product of two of its edges.
 */
#include "engine/glmath.h"

#include <cmath>

TVector3f TriangleNormal(const TVector3f& p, const TVector3f& q, const TVector3f& r) {
    const TVector3f a{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const TVector3f b{q[0] - r[0], q[1] - r[1], q[2] - r[2]};
    TVector3f n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero length means a degenerate triangle; skipping the division keeps the zero vector
    // instead of NaNs.
    if (length > 0.0f) {
        for (float& c : n) c /= length;
    }
    return {-n[0], -n[1], -n[2]};
}
