#include "engine/Frustum.h"

#include "engine/glMatrix.h"

#include <cmath>

void TFrustum::Update() {
    Build(ReadGLMatrix(GLMatrixProjection), ReadGLMatrix(GLMatrixModelView));
}

void TFrustum::Build(const TMatrix& projection, const TMatrix& modelView) {
    FProjection = projection;
    FModelView = modelView;
    const TMatrix& p = FProjection;
    const TMatrix& m = FModelView;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            FClip[i * 4 + j] = m[i * 4 + 0] * p[0 * 4 + j] + m[i * 4 + 1] * p[1 * 4 + j] +
                               m[i * 4 + 2] * p[2 * 4 + j] + m[i * 4 + 3] * p[3 * 4 + j];
        }
    }
    // Row k of the clip matrix, as (a, b, c, d).
    auto row = [this](int k) {
        return TPlane{FClip[k], FClip[4 + k], FClip[8 + k], FClip[12 + k]};
    };
    auto combine = [](const TPlane& w, const TPlane& r, float sign) {
        return TPlane{w[0] + sign * r[0], w[1] + sign * r[1], w[2] + sign * r[2],
                      w[3] + sign * r[3]};
    };
    const TPlane w = row(3);
    FPlanes[Right] = combine(w, row(0), -1.0f);
    FPlanes[Left] = combine(w, row(0), 1.0f);
    FPlanes[Bottom] = combine(w, row(1), 1.0f);
    FPlanes[Top] = combine(w, row(1), -1.0f);
    FPlanes[Far] = combine(w, row(2), -1.0f);
    FPlanes[Near] = combine(w, row(2), 1.0f);
    for (TPlane& plane : FPlanes) {
        const float length =
            std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        // Only a degenerate matrix (all zero, say) gives a zero normal; such a plane is left
        // as it is rather than filled with NaN.
        if (length > 0.0f) {
            for (float& v : plane) v /= length;
        }
    }
}

bool TFrustum::SphereInFrustum(float radius, float x, float y, float z) const {
    for (const TPlane& plane : FPlanes) {
        if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] <= -radius) return false;
    }
    return true;
}
