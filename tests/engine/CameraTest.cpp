/*
 * Tests the first-person camera and its view volume. Movement cases set the yaw and pitch and call
 * one move method through a member pointer, then compare the resulting position. The GL cases run
 * Apply or GetRotationMatrix under a test GL context and read the matrices back, pushing world
 * points through them with Transform. The shared WorldState fields Selecting, PickX and PickY
 * change what Apply loads.
 */
#include "engine/Camera.h"
#include "engine/glMatrix.h"
#include "engine/vengine.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <numbers>

namespace {

using TMatrix = std::array<float, 16>;

// m times (x, y, z, 1), column-major.
std::array<float, 4> Transform(const TMatrix& m, float x, float y, float z) {
    std::array<float, 4> r{};
    // Column-major storage puts element (row, col) at m[4 * col + row], so the translation sits in
    // m[12..15] and is added once because w is 1. For example, the matrix from glTranslatef(1, 2,
    // 3) maps the origin to (1, 2, 3, 1).
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    return r;
}

// One move from the origin: the starting angles, the member function to call with D, and the
// position it must reach.
struct TMoveCase {
    const char* Name;
    float Yaw, Pitch;
    // A pointer to a member function lets Walk, SidestepPlus, SidestepMinus and Fly share one
    // table; it is called as (camera.*Move)(D).
    void (TFirstPersonCamera::*Move)(float);
    float D;
    TCameraPosition Expected;
};

// The camera's degree factor is 3.1412 / 180, a little short of pi / 180: a quarter turn
// leaves a trace of the old direction, half a turn a trace sideways.
const float QuarterCos = static_cast<float>(std::cos(90 * CameraDegToRad));
const float QuarterSin = static_cast<float>(std::sin(90 * CameraDegToRad));
const float HalfSin = static_cast<float>(std::sin(180 * CameraDegToRad));

// Turned cases expect the computed sines and cosines rather than exact 0 and 1, so the 1e-6
// tolerance holds. For example, walking 1 at yaw 90 ends at (-QuarterSin, 0, -QuarterCos), not at
// (-1, 0, 0).
const TMoveCase MoveCases[] = {
    {"walk forward at yaw 0 goes to -z", 0, 0, &TFirstPersonCamera::Walk, 0.2f, {0, 0, -0.2f}},
    {"walk backward at yaw 0 goes to +z", 0, 0, &TFirstPersonCamera::Walk, -0.2f, {0, 0, 0.2f}},
    {"walk at yaw 90 goes to -x",
     90,
     0,
     &TFirstPersonCamera::Walk,
     1,
     {-QuarterSin, 0, -QuarterCos}},
    {"walk at yaw 180 goes to +z", 180, 0, &TFirstPersonCamera::Walk, 1, {-HalfSin, 0, 1}},
    {"sidestep plus at yaw 0 goes to -x",
     0,
     0,
     &TFirstPersonCamera::SidestepPlus,
     1,
     {-QuarterSin, 0, -QuarterCos}},
    {"sidestep minus at yaw 0 goes to +x",
     0,
     0,
     &TFirstPersonCamera::SidestepMinus,
     1,
     {QuarterSin, 0, -QuarterCos}},
    {"fly at pitch 0 lowers y", 0, 0, &TFirstPersonCamera::Fly, 0.5f, {0, -0.5f, 0}},
    {"walking ignores pitch", 0, 45, &TFirstPersonCamera::Walk, 1, {0, 0, -1}},
};

} // namespace

TEST(CameraMoveTest, MovesAlongTheView) {
    for (const TMoveCase& c : MoveCases) {
        SCOPED_TRACE(c.Name);
        // A fresh camera for each case keeps positions from piling up across cases.
        TFirstPersonCamera camera;
        camera.Rotation.Yaw = c.Yaw;
        camera.Rotation.Pitch = c.Pitch;
        (camera.*c.Move)(c.D);
        EXPECT_NEAR(camera.Position.X, c.Expected.X, 1e-6f);
        EXPECT_NEAR(camera.Position.Y, c.Expected.Y, 1e-6f);
        EXPECT_NEAR(camera.Position.Z, c.Expected.Z, 1e-6f);
    }
}

TEST(CameraMoveTest, AnglesAreNeitherWrappedNorClamped) {
    TFirstPersonCamera camera;
    // 450 turns of 0.8 sum to 360 and 300 pitch steps sum to 240. Expecting these exact sums shows
    // that yaw is not wrapped back to 0 and pitch is not held to ±90. The 1e-2 tolerance absorbs
    // the float rounding of many small additions.
    for (int frame = 0; frame < 450; ++frame) camera.Turn(0.8f);
    EXPECT_NEAR(camera.Rotation.Yaw, 360.0f, 1e-2f);
    for (int frame = 0; frame < 300; ++frame) camera.Pitch(0.8f);
    EXPECT_NEAR(camera.Rotation.Pitch, 240.0f, 1e-2f);
}

class CameraTest : public TGLTest {};

struct TViewCase {
    const char* Name;
    TCameraPosition Position;
    float Yaw, Pitch;
    float Dx, Dy, Dz; // a direction in the world that must end up straight ahead
};

const TViewCase ViewCases[] = {
    {"yaw 0 looks along -z", {1, 2, 3}, 0, 0, 0, 0, -1},
    {"yaw 90 looks along -x", {-4, 0, 7}, 90, 0, -1, 0, 0},
    {"yaw -90 looks along +x", {0, 5, 0}, -90, 0, 1, 0, 0},
    {"pitch 90 looks up", {0, 0, 0}, 0, 90, 0, 1, 0},
    {"pitch -45 at yaw 180 looks down towards +z", {2, 2, 2}, 180, -45, 0, -1, 1},
};

// A world point 10 units from the eye along the case's direction must land at eye-space (0, 0,
// -10), straight ahead on -z, once Apply has loaded the model-view matrix.
TEST_F(CameraTest, ApplyLoadsTheViewOfPositionAndAngles) {
    for (const TViewCase& c : ViewCases) {
        SCOPED_TRACE(c.Name);
        TFirstPersonCamera camera;
        camera.ViewVolume().ViewportWidth = 640;
        camera.ViewVolume().ViewportHeight = 480;
        camera.Position = c.Position;
        camera.Rotation.Yaw = c.Yaw;
        camera.Rotation.Pitch = c.Pitch;
        camera.Apply();
        const float length = std::sqrt(c.Dx * c.Dx + c.Dy * c.Dy + c.Dz * c.Dz);
        // d scales the direction to length 10. For (0, -1, 1) the length is √2, so d ≈ 7.07 and
        // the point is (2, -5.07, 9.07).
        const float d = 10.0f / length;
        const auto eye = Transform(ReadGLMatrix(GLMatrixModelView), c.Position.X + c.Dx * d,
                                   c.Position.Y + c.Dy * d, c.Position.Z + c.Dz * d);
        EXPECT_NEAR(eye[0], 0.0f, 1e-3f);
        EXPECT_NEAR(eye[1], 0.0f, 1e-3f);
        EXPECT_NEAR(eye[2], -10.0f, 1e-3f);
    }
}

TEST_F(CameraTest, ApplyWhileSelectingLeavesTheModelViewAlone) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(7, 8, 9);
    // Translate(7, 8, 9) gives a known non-identity matrix, so an Apply that loaded anything would
    // show in the exact comparison.
    const TMatrix before = ReadGLMatrix(GLMatrixModelView);
    TFirstPersonCamera camera;
    camera.ViewVolume().ViewportWidth = 640;
    camera.ViewVolume().ViewportHeight = 480;
    camera.Position = {1, 2, 3};
    WorldState.Selecting = true;
    camera.Apply();
    // Selecting is cleared straight after Apply so the comparison runs outside selection.
    WorldState.Selecting = false;
    EXPECT_EQ(ReadGLMatrix(GLMatrixModelView), before);
}

TEST_F(CameraTest, RotationMatrixComposesRollPitchYawAndKeepsTheGLState) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    // The projection is set to identity and the mode left at model-view, so the check afterwards
    // shows that GetRotationMatrix restores both.
    const TMatrix modelView = ReadGLMatrix(GLMatrixModelView);

    TFirstPersonCamera camera;
    camera.Rotation.Yaw = 90;
    camera.Rotation.Pitch = 90;
    float m[16];
    camera.GetRotationMatrix(m);
    // pitch(x) after yaw(y): x goes to -z under yaw, then -z to y under pitch.
    const auto x = Transform(TMatrix{m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9],
                                     m[10], m[11], m[12], m[13], m[14], m[15]},
                             1, 0, 0);
    EXPECT_NEAR(x[0], 0, 1e-6f);
    EXPECT_NEAR(x[1], 1, 1e-6f);
    EXPECT_NEAR(x[2], 0, 1e-6f);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(ReadGLMatrix(GLMatrixModelView), modelView);

    TCamera plain;
    plain.GetRotationMatrix(m);
    // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal, so a plain TCamera must yield the
    // identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

class ViewVolumeTest : public TGLTest {};

TEST_F(ViewVolumeTest, ApplySetsViewportAndPerspective) {
    TViewVolume volume;
    volume.ViewportX = 10;
    volume.ViewportY = 20;
    volume.ViewportWidth = 640;
    volume.ViewportHeight = 480;
    volume.FarDistance = 175;
    volume.Apply();

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[1], 20);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);

    const TMatrix p = ReadGLMatrix(GLMatrixProjection);
    // These are the gluPerspective terms for a 30-degree field of view, an aspect of 640 / 480 and
    // a near distance of 1. With far 175, p[10] = 176 / -174 ≈ -1.0115 and p[14] = 350 / -174 ≈
    // -2.0115. p[11] = -1 makes w equal to -z for the perspective divide.
    const double f = 1.0 / std::tan(15.0 * std::numbers::pi / 180.0);
    EXPECT_NEAR(p[0], f / (640.0 / 480.0), 1e-5);
    EXPECT_NEAR(p[5], f, 1e-5);
    EXPECT_NEAR(p[10], (175.0 + 1.0) / (1.0 - 175.0), 1e-5);
    EXPECT_NEAR(p[14], 2.0 * 175.0 * 1.0 / (1.0 - 175.0), 1e-5);
    EXPECT_EQ(p[11], -1.0f);
}

TEST_F(ViewVolumeTest, ZeroHeightGivesAFiniteProjection) {
    TViewVolume volume;
    volume.ViewportWidth = 640;
    // A zero height would make width / height infinite; only the finiteness of every entry is
    // checked.
    volume.ViewportHeight = 0;
    volume.Apply();
    for (float v : ReadGLMatrix(GLMatrixProjection)) EXPECT_TRUE(std::isfinite(v));
}

// In selection the projection keeps the last viewport and narrows the view to a tenth of a
// pixel around the pick position: what lies on that spot lands in the middle of the view,
// and what lies one pixel away falls far outside it.
TEST_F(ViewVolumeTest, SelectionNarrowsTheViewToThePickPosition) {
    TViewVolume volume;
    volume.ViewportWidth = 640;
    volume.ViewportHeight = 480;
    volume.Apply();
    // The projection outside selection is kept to turn window pixels back into eye-space points.
    const TMatrix plain = ReadGLMatrix(GLMatrixProjection);

    WorldState.Selecting = true;
    WorldState.PickX = 100;
    WorldState.PickY = 300;
    glViewport(0, 0, 640, 480);
    volume.ViewportWidth = 640; // the projection's aspect still comes from the volume
    volume.Apply();
    const TMatrix picked = ReadGLMatrix(GLMatrixProjection);

    // The eye-space point at depth 10 that the plain projection puts on window (wx, wy).
    auto eyePoint = [&](double wx, double wy) {
        // Window to NDC, then undoing the plain projection: at depth 10, w is 10, so x_eye = ndcX
        // * 10 / p[0]. For wx = 100, ndcX = 200 / 640 - 1 = -0.6875.
        const double ndcX = 2.0 * wx / 640.0 - 1.0;
        const double ndcY = 2.0 * wy / 480.0 - 1.0;
        return std::array<float, 3>{static_cast<float>(ndcX * 10.0 / plain[0]),
                                    static_cast<float>(ndcY * 10.0 / plain[5]), -10.0f};
    };
    auto ndc = [&](const std::array<float, 3>& e) {
        const auto c = Transform(picked, e[0], e[1], e[2]);
        return std::array<float, 2>{c[0] / c[3], c[1] / c[3]};
    };
    const auto centre = ndc(eyePoint(100, 300));
    EXPECT_NEAR(centre[0], 0.0f, 1e-3f);
    EXPECT_NEAR(centre[1], 0.0f, 1e-3f);
    // A one-pixel step is ten times the width of the narrowed view, so its NDC coordinate lands
    // well beyond the ±1 range.
    EXPECT_GT(std::abs(ndc(eyePoint(101, 300))[0]), 1.0f);
    EXPECT_GT(std::abs(ndc(eyePoint(100, 299))[1]), 1.0f);
}
