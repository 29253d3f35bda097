#include "engine/Frustum.h"
#include "engine/glMatrix.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

using TMatrix = TFrustum::TMatrix;

constexpr TMatrix Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void ExpectPlane(const TFrustum::TPlane& actual, const TFrustum::TPlane& expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "coefficient " << i;
}

} // namespace

// With both matrices the identity the view is the cube -1..1; every plane faces inwards.
TEST(FrustumTest, PlanesOfTheIdentityViewInTheirOrder) {
    TFrustum frustum;
    frustum.Build(Identity, Identity);
    const auto& p = frustum.Planes();
    ExpectPlane(p[TFrustum::Right], {-1, 0, 0, 1});
    ExpectPlane(p[TFrustum::Left], {1, 0, 0, 1});
    ExpectPlane(p[TFrustum::Bottom], {0, 1, 0, 1});
    ExpectPlane(p[TFrustum::Top], {0, -1, 0, 1});
    ExpectPlane(p[TFrustum::Far], {0, 0, -1, 1});
    ExpectPlane(p[TFrustum::Near], {0, 0, 1, 1});
}

// The clip matrix is projection times model-view; the planes come out normalised.
TEST(FrustumTest, ClipMatrixIsProjectionTimesModelView) {
    TMatrix scale2 = Identity;
    scale2[0] = scale2[5] = scale2[10] = 2;
    TMatrix shiftX = Identity;
    shiftX[12] = 3;
    TFrustum frustum;
    frustum.Build(scale2, shiftX);
    // P M moves x by 3 first, then doubles: clip x = 2 x + 6.
    EXPECT_FLOAT_EQ(frustum.Clip()[0], 2);
    EXPECT_FLOAT_EQ(frustum.Clip()[12], 6);
    // Right plane: w - clip x = 1 - 2x - 6 >= 0, i.e. x <= -2.5, normalised by 2.
    ExpectPlane(frustum.Planes()[TFrustum::Right], {-1, 0, 0, -2.5f});
}

struct TSphereCase {
    const char* Name;
    float Radius, X, Y, Z;
    bool Inside;
};

TEST(FrustumTest, SphereTestAgainstTheUnitCube) {
    const TSphereCase cases[] = {
        {"centre", 0.1f, 0, 0, 0, true},
        {"beyond the right plane", 1, 3, 0, 0, false},
        {"touching the right plane from outside counts as outside", 2, 3, 0, 0, false},
        {"overlapping the right plane", 2, 2.9f, 0, 0, true},
        {"below the bottom plane", 0.5f, 0, -1.6f, 0, false},
        {"a big sphere reaches in", 10, 0, 0, -10, true},
    };
    TFrustum frustum;
    frustum.Build(Identity, Identity);
    for (const TSphereCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(frustum.SphereInFrustum(c.Radius, c.X, c.Y, c.Z), c.Inside);
    }
}

class FrustumGLTest : public TGLTest {};

// The runtime's view: 30 degrees, 640 by 480, near 1, far 175, the eye at x = 10.
TEST_F(FrustumGLTest, UpdateReadsTheCurrentMatrices) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30, 640.0 / 480.0, 1, 175);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-10, 0, 0);

    TFrustum frustum;
    frustum.Update();
    TFrustum built;
    built.Build(ReadGLMatrix(GLMatrixProjection), ReadGLMatrix(GLMatrixModelView));
    for (int i = 0; i < 6; ++i) ExpectPlane(frustum.Planes()[i], built.Planes()[i]);

    const TSphereCase cases[] = {
        {"straight ahead", 0.5f, 10, 0, -10, true},
        {"behind the eye", 0.5f, 10, 0, 10, false},
        {"closer than the near plane", 0.1f, 10, 0, -0.5f, false},
        {"beyond the far plane", 1, 10, 0, -180, false},
        {"just inside the far plane", 1, 10, 0, -174.5f, true},
        // At depth 10 the view is about 3.6 wide to each side.
        {"off to the side of the eye", 1, 0, 0, -10, false},
        {"reaching in from the side", 7, 0, 0, -10, true},
    };
    for (const TSphereCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(frustum.SphereInFrustum(c.Radius, c.X, c.Y, c.Z), c.Inside);
    }
}
